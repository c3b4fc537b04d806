#include "disques/linux/noyau.hpp"

#include "plateforme/erreurs.hpp"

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

// Un fichier ouvert sur la partition l'empêche d'être démontée : l'utilisateur doit savoir
// laquelle, et quoi faire.
Echec SourceNoyau::refus_demontage(std::string_view volume, Echec refus) {
    const std::string point(volume);
    if (plateforme::code_occupe(refus.code_systeme)) {
        return echec("La partition montée sur " + point + " est utilisée par un programme (" +
                     refus.message + ")." + std::string(conseil_verrou));
    }
    return echec("La partition montée sur " + point + " n’a pas pu être démontée (" +
                 refus.message + ").");
}

Echec SourceNoyau::refus_disque(const Disque& disque, Echec refus) {
    if (!plateforme::code_occupe(refus.code_systeme)) return refus;
    return echec("La clé " + disque.identifiant + " est utilisée par un programme (" +
                 refus.message + ")." + std::string(conseil_verrou));
}

}  // namespace velmora::disques
