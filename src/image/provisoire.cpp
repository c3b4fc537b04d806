#include "image/image.hpp"

// Provisoire : remplacé par la vérification et l'écriture de l'image.
namespace velmora::image {
Resultat<ImageVerifiee> verifier_image(const ChaineSysteme&, const Rapporteur&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
Succes ecrire_et_verifier(ImageVerifiee, plateforme::Peripherique&, std::uint64_t,
                          const Rapporteur&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::image
