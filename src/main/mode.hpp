// Le mode que demandent les arguments, choisi sans rien ouvrir ni lancer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"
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

// Le mode fenêtre et ce qu'il lui faut du système, remplaçable dans les tests.
struct SystemeFenetre {
    std::function<Succes()> lancer;
    std::function<bool()> console;
    std::function<void(std::string_view)> alerte;
};

// L'échec de la fenêtre part sur l'erreur standard comme tout échec ; sans console (lancée
// depuis l'Explorateur), personne ne le lirait : il est aussi montré dans une boîte.
inline Resultat<std::string> mode_fenetre(const SystemeFenetre& systeme) {
    auto fait = systeme.lancer();
    if (!fait) {
        if (!systeme.console()) systeme.alerte(fait.message());
        return fait.echec();
    }
    return std::string();
}

}  // namespace velmora
