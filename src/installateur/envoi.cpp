#include "installateur/envoi.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::installateur {

Succes envoyer_evenement(plateforme::Connexion& connexion, const Evenement& evenement) {
    // Une seule écriture pour la ligne entière : jamais une demi-ligne puis le LF à part.
    return connexion.envoyer(ecrire_evenement(evenement) + "\n");
}

}  // namespace velmora::installateur
