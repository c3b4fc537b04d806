#include "installateur/demande.hpp"

// Provisoire : remplacé par les formes JSON de la demande et des événements.
namespace velmora::installateur {
Resultat<std::string> ecrire_demande(const Demande&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Resultat<Demande> lire_demande(std::string_view) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
std::string ecrire_evenement(const Evenement&) {
    return {};
}
Resultat<Evenement> lire_evenement(std::string_view) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Resultat<std::string> encoder_demande(const Demande&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Resultat<Demande> decoder_demande(std::string_view) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::installateur
