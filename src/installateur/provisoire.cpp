#include "installateur/demande.hpp"
#include "installateur/installateur.hpp"

// Provisoire : remplacé par les formes JSON et l'installateur.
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
Succes executer_installateur(std::string_view, plateforme::AccesPeripheriques&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::installateur
