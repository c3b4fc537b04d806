// Scénarios du faux powershell.exe pour l'élévation et le sélecteur de fichiers, et mise en
// place du faux là où chemin_powershell() le cherche.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commun/texte.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/scenario_powershell.hpp"

namespace velmora::soutien {

// Rend le faux powershell.exe de la construction visible de chemin_powershell() : premier
// dans PATH sur POSIX, copié dans le dossier système de Wine sinon (s'il n'y est pas déjà).
void installer_faux_powershell();

struct ReponseLancement {
    std::string script;        // "elevation", "selecteur", ou "inventaire" de l'installateur
    std::string consentement;  // élévation : "accorde", "refuse" ou "attente"
    std::string executable;    // "accorde" : le programme lancé à la place de VELMORA_EXECUTABLE
    std::string sortie;        // sélecteur : octets imprimés tels quels
    int code = 0;
    int delai_ms = 0;  // attente avant de répondre
};

using AppelLancement = AppelRecu;

// Rend powershell.exe introuvable le temps d'un test : PATH vidé sur POSIX ; sous Windows, le
// préfixe Wine « sans PowerShell » (VELMORA_SANS_POWERSHELL) n'en a pas dans son dossier système.
class PowershellAbsent {
  public:
    PowershellAbsent();
    ~PowershellAbsent();
    PowershellAbsent(const PowershellAbsent&) = delete;
    bool possible() const { return possible_; }

  private:
    bool possible_ = false;
    std::optional<ChaineSysteme> path_;
    std::optional<DossierTemporaire> vide_;
};

class ScenarioLancement {
  public:
    explicit ScenarioLancement(const std::vector<ReponseLancement>& reponses);
    ~ScenarioLancement();
    ScenarioLancement(const ScenarioLancement&) = delete;

    std::vector<AppelLancement> journal() const;
    // Battements du faux qui attend une réponse : ils cessent quand il est arrêté.
    std::size_t battements() const;

  private:
    DossierTemporaire dossier_;
};

}  // namespace velmora::soutien
