// Le choix, fixé par CMake, entre le chemin PowerShell et celui du noyau Linux.
#pragma once

namespace velmora::plateforme {

// Qui inventorie les disques, prend la clé, demande les droits et ouvre le sélecteur :
// PowerShell (Windows), ou le noyau Linux et les outils du bureau. CMake choisit celui du
// système ; les deux restent compilés partout.
enum class Moteur { powershell, noyau_linux };
Moteur moteur_systeme();
// Réservé à la mise en place, avant tout fil : tests et programmes d'essai du chemin PowerShell.
void choisir_moteur(Moteur moteur);

}  // namespace velmora::plateforme
