#include "disques/disque.hpp"

// Provisoire : remplacé par la lecture JSON des lignes de la requête.
namespace velmora::disques {
Resultat<std::vector<Entree>> lire_entrees(std::string_view) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Resultat<std::vector<std::string>> lire_chemins_volumes(std::string_view) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::disques
