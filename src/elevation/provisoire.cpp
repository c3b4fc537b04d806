#include "elevation/elevation.hpp"

// Provisoire : remplacé par le lancement élevé.
namespace velmora::elevation {
void tache_installation(ChaineSysteme, disques::Disque, std::string,
                        Emetteur<installateur::Evenement> evenements) {
    evenements.envoyer(
        installateur::Refuse{"Ce mode n’est pas encore disponible dans cette version."});
}
}  // namespace velmora::elevation
