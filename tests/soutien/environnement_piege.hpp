// Variables qui chargeraient un profileur du CLR dans PowerShell, posées chez l'appelant : aucun
// PowerShell lancé ne doit les voir, alors que les témoins, voisins de nom, passent.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"

namespace velmora::soutien {

inline constexpr std::array<std::string_view, 7> variables_piegees = {
    "COR_ENABLE_PROFILING", "COR_PROFILER",          "COR_PROFILER_PATH", "COR_PROFILER_PATH_64",
    "COMPlus_ETWEnabled",   "complus_en_minuscules", "DOTNET_gcServer"};
inline constexpr std::array<std::string_view, 3> variables_temoins = {
    "COR_AUTRE", "VELMORA_DOTNET_X", "CORPROFILER"};

// Le temps de l'objet, toutes ces variables sont posées dans l'environnement du processus.
class EnvironnementPiege {
  public:
    EnvironnementPiege() {
        for (auto nom : variables_piegees) poser(nom);
        for (auto nom : variables_temoins) poser(nom);
    }
    ~EnvironnementPiege() {
        for (const auto& [nom, valeur] : anciennes_) {
            plateforme::definir_variable_environnement(nom, valeur);
        }
    }
    EnvironnementPiege(const EnvironnementPiege&) = delete;
    EnvironnementPiege& operator=(const EnvironnementPiege&) = delete;

  private:
    void poser(std::string_view nom) {
        anciennes_.emplace_back(std::string(nom), plateforme::variable_environnement(nom));
        plateforme::definir_variable_environnement(nom, ChaineSysteme{"C:\\piege\\profileur.dll"});
    }
    std::vector<std::pair<std::string, std::optional<ChaineSysteme>>> anciennes_;
};

}  // namespace velmora::soutien
