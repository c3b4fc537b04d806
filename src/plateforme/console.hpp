// Le programme et sa console : arguments, sorties, alertes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "commun/texte.hpp"

namespace velmora::plateforme {

// Première instruction du programme : sous Windows, toute DLL chargée ensuite (par nous ou par
// une bibliothèque) ne vient que du dossier système. Sans effet ailleurs.
void restreindre_chargement_dll();

// Arguments après le nom du programme, sans conversion.
std::vector<ChaineSysteme> arguments_programme(int argc, char** argv);

// Texte UTF-8 ; par l'interface large de la console quand le flux en est une.
void ecrire_sortie(std::string_view utf8);
void ecrire_erreur(std::string_view utf8);

// Une console où ce processus est seul a été créée pour lui (lancé depuis l'Explorateur, ou
// élevé par Start-Process) : la fermer le tuerait. Celle d'un cmd.exe ou d'un PowerShell en
// compte au moins deux ; zéro, pas de console.
constexpr bool console_a_soi_seul(std::uint32_t processus_attaches) {
    return processus_attaches == 1;
}
// Se détache d'une telle console (Windows) ; sans effet ailleurs ou dans tout autre cas.
void quitter_console_a_soi_seul();
// Le processus a une console (Windows : GetConsoleWindow, nulle sans console ou après
// FreeConsole) ; toujours vrai ailleurs, où l'erreur standard est toujours là.
bool console_presente();
// Un message que l'utilisateur doit voir sans console : une boîte de message (Windows :
// MessageBoxW, titre « Velmora USB ») ; rien ailleurs.
void montrer_alerte(std::string_view utf8);

}  // namespace velmora::plateforme
