// Lancement d'un programme Windows : ligne de commande, environnement, poignées héritées.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "plateforme/processus.hpp"
#include "plateforme/windows/poignee.hpp"

namespace velmora::plateforme::windows {

// Ajoute un argument entre guillemets, échappé pour que CommandLineToArgvW le rende tel quel.
void ajouter_argument(std::wstring& ligne, std::wstring_view argument);

// Lance le programme avec ces trois poignées (entrée, sortie, erreur), seules héritées.
// Rend la poignée du processus.
Resultat<Poignee> lancer(const Commande& commande, std::array<HANDLE, 3> flux);

}  // namespace velmora::plateforme::windows
