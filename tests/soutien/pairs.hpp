// Le pair qu'acceptent les tests où ce processus, ou un programme qu'il lance, joue
// l'installateur ; et un intrus d'un autre compte.
#pragma once

#include <optional>
#include <string>

#include "elevation/canal.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/reseau.hpp"
#include "soutien/connexions.hpp"

namespace velmora::soutien {

// Le système dit-il qui tient une connexion ? Wine ne le dit qu'une fois que le processus s'en
// est servi (il donne le PID 0 avant) : le client envoie d'abord un octet.
inline bool proprietaires_connus() {
    static const bool connus = [] {
        auto paire = paire_connexions();
        if (!paire.client.envoyer("x")) return false;
        return plateforme::identite_pair(paire.serveur).ok();
    }();
    return connus;
}

// Tout pair : pour les tests du canal dont les clients ferment sitôt leurs lignes envoyées
// (une socket fermée ne dit plus à qui elle était).
inline elevation::ControlePair pair_quelconque() {
    return [](const plateforme::Connexion&) { return true; };
}

// Ce processus et ses enfants (même compte sous POSIX), qui gardent leur connexion jusqu'à la
// fermeture par la fenêtre. Là où le système ne dit rien,
// tout pair passe : ces tests portent sur autre chose que le pair.
inline elevation::ControlePair pair_des_tests() {
    if (!proprietaires_connus()) return pair_quelconque();
    return elevation::pair_d_identite(*plateforme::identite_processus_courant());
}

// Ouvre une connexion depuis un processus que le contrôle du pair doit refuser, qui envoie
// `texte` puis attend la fermeture par la fenêtre : sous POSIX, un processus d'un autre compte
// (uid 65534, root seulement) ; sous Windows, ce processus même, dont l'image n'est pas
// velmora-usb.exe. Vrai quand la fenêtre a fermé ; rien quand ce n'est pas possible ici.
std::optional<bool> intrus_etranger(const AdresseSocket& adresse, const std::string& texte);

}  // namespace velmora::soutien
