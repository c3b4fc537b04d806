// Le mode que demandent les arguments, choisi sans rien ouvrir ni lancer.
#pragma once

#include <vector>

#include "commun/texte.hpp"

namespace velmora {

enum class Mode { Fenetre, Lister, Verifier, Interne, Usage };

// Verifier et Interne prennent le second argument.
inline Mode choisir_mode(const std::vector<ChaineSysteme>& a) {
    if (a.empty()) return Mode::Fenetre;
    if (a.size() == 1 && a[0].octets == "--lister") return Mode::Lister;
    if (a.size() == 2 && a[0].octets == "--verifier") return Mode::Verifier;
    if (a.size() == 2 && a[0].octets == "--interne") return Mode::Interne;
    return Mode::Usage;
}

}  // namespace velmora
