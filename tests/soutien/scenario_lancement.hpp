// Scénarios du faux powershell.exe pour l'élévation et le sélecteur de fichiers, et mise en
// place du faux là où chemin_powershell() le cherche.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
