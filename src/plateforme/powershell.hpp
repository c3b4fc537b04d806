// Les commandes PowerShell, lancées de la même façon partout.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "plateforme/processus.hpp"

namespace velmora::plateforme {

// Sans console, un programme console lancé sans drapeau en reçoit une neuve, visible : tout
// PowerShell part alors avec CREATE_NO_WINDOW. Avec une console, il garde les drapeaux qu'il
// demande (l'inventaire et les volumes la partagent, cachée s'il le faut).
constexpr std::uint32_t drapeaux_powershell(std::uint32_t demandes, bool console) {
    return console ? demandes : demandes | creer_sans_fenetre;
}

// powershell.exe par son chemin complet dans le dossier système (Windows) ; sur POSIX,
// le nom, cherché dans PATH au lancement.
Resultat<ChaineSysteme> chemin_powershell();

// -NonInteractive d'ordinaire ; -STA à la place pour un dialogue de Windows Forms, qui exige
// un appartement à fil unique.
enum class ModePowershell { non_interactif, dialogue };

struct ScriptPowershell {
    std::string_view texte;
    std::vector<std::pair<std::string, ChaineSysteme>> environnement;  // ajoutées
    std::uint32_t drapeaux = 0;
    ModePowershell mode = ModePowershell::non_interactif;
    std::optional<ChaineSysteme> programme;  // powershell.exe du système quand vide
};

// « -NoProfile -NonInteractive -Command SCRIPT » (ou -STA) ; PSModulePath réduit aux modules
// du système, et le dossier système pour dossier de travail.
Resultat<Commande> commande_powershell(const ScriptPowershell& script);
// Dossier système + WindowsPowerShell\v1.0\Modules, avec le séparateur du système.
Resultat<ChaineSysteme> modules_powershell_systeme();

}  // namespace velmora::plateforme
