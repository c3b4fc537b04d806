// Lancement d'un programme Windows : ligne de commande, environnement, poignées héritées.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "plateforme/plateforme.hpp"

namespace velmora::plateforme::windows {

struct Poignee {
    HANDLE h = INVALID_HANDLE_VALUE;
    Poignee() = default;
    Poignee(Poignee&& autre) noexcept : h(autre.h) { autre.h = INVALID_HANDLE_VALUE; }
    Poignee& operator=(Poignee&& autre) noexcept {
        if (this != &autre) {
            fermer();
            h = autre.h;
            autre.h = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    ~Poignee() { fermer(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    void fermer() {
        if (ok()) ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

// Ajoute un argument entre guillemets, échappé pour que CommandLineToArgvW le rende tel quel.
void ajouter_argument(std::wstring& ligne, std::wstring_view argument);

// Lance le programme avec ces trois poignées (entrée, sortie, erreur), seules héritées.
// Rend la poignée du processus.
Resultat<Poignee> lancer(const Commande& commande, std::array<HANDLE, 3> flux);

}  // namespace velmora::plateforme::windows
