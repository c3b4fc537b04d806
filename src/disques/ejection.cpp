#include "disques/ejection.hpp"

namespace velmora::disques {

Echec echec_ejection(std::string_view raison) {
    return echec("La clé n’a pas pu être éjectée (" + std::string(raison) +
                 "). Ferme ce qui l’utilise, puis réessaie.");
}

}  // namespace velmora::disques
