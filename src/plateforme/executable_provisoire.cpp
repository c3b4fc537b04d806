#include "plateforme/plateforme.hpp"

// Provisoire : remplacé par le chemin réel de l'exécutable.
namespace velmora::plateforme {
Resultat<ChaineSysteme> chemin_executable() {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::plateforme
