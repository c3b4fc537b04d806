#include "plateforme/processus.hpp"

namespace velmora::plateforme {

// L'élévation passe toujours par l'invite de Windows, même pour un administrateur.
bool est_administrateur() {
    return false;
}

}  // namespace velmora::plateforme
