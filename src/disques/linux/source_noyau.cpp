#include "disques/linux/noyau.hpp"

namespace velmora::disques {

Resultat<std::vector<Disque>> SourceNoyau::lister() {
    return lister_disques_linux(racines_);
}

Resultat<ChaineSysteme> SourceNoyau::chemin_disque(const Disque& disque) {
    // Le disque entier, ouvert en exclusivité (O_EXCL) : tant que nous le tenons, personne ne
    // peut remonter une partition de la clé.
    if (!est_chemin_disque_linux(disque.identifiant)) {
        return echec("Chemin de disque Linux invalide.");
    }
    return depuis_utf8(disque.identifiant);
}

Resultat<std::vector<std::string>> SourceNoyau::volumes(const Disque& disque) {
    if (!est_chemin_disque_linux(disque.identifiant)) {
        return echec("Chemin de disque Linux invalide.");
    }
    return points_de_montage(std::string_view(disque.identifiant).substr(5), racines_);
}

// Un point démonté le reste, même si la suite échoue.
Resultat<ChaineSysteme> SourceNoyau::chemin_volume(std::string_view volume) {
    return depuis_utf8(volume);
}

}  // namespace velmora::disques
