#include "disques/disques.hpp"

// Provisoire : remplacé par l'inventaire et l'accès exclusif.
namespace velmora::disques {
Resultat<std::vector<Disque>> lister_disques() {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Succes verifier_cle_selectionnee(const Disque&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque&, plateforme::AccesPeripheriques&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::disques
