#include "plateforme/console.hpp"

namespace velmora::plateforme {

// Le chargeur de POSIX ne cherche pas dans le dossier de l'exécutable : rien à restreindre.
void restreindre_chargement_dll() {}

}  // namespace velmora::plateforme
