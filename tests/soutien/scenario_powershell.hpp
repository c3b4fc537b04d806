// Écrit le scénario du faux powershell.exe (voir faux_powershell/faux_powershell.cpp) et
// lit son journal. Le scénario vit le temps de l'objet ; VELMORA_SCENARIO le désigne.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "soutien/dossier_temporaire.hpp"

namespace velmora::soutien {

struct Reponse {
    std::string script;  // le script attendu : "inventaire", "volumes"
    std::string sortie;
    std::string erreur;
    int code = 0;
    std::chrono::milliseconds delai{0};
};

Reponse reponse_inventaire(std::string json);
Reponse reponse_volumes(std::string json);

struct AppelRecu {
    std::string script;  // reconnu, ou "inconnu"
    bool arguments_conformes = false;
    std::optional<std::string> modules;            // PSModulePath, s'il était défini
    std::string dossier;                           // le dossier de travail
    std::map<std::string, std::string> variables;  // celles des scripts, décodées
    // Les variables piégées et témoins (soutien/environnement_piege.hpp) qu'il a vues.
    std::vector<std::string> environnement;
};

// Les appels notés par le faux powershell.exe dans son journal, dans l'ordre.
std::vector<AppelRecu> lire_journal(const std::filesystem::path& journal);

class ScenarioPowershell {
  public:
    explicit ScenarioPowershell(const std::vector<Reponse>& reponses);
    ~ScenarioPowershell();
    ScenarioPowershell(const ScenarioPowershell&) = delete;

    std::vector<AppelRecu> journal() const;
    // Les noms des scripts reçus, dans l'ordre.
    std::vector<std::string> scripts_recus() const;

  private:
    DossierTemporaire dossier_;
};

}  // namespace velmora::soutien
