#include <thread>

#include "plateforme/plateforme.hpp"

namespace velmora::plateforme {

Succes lire_exact(Peripherique& p, std::span<std::uint8_t> tampon) {
    while (!tampon.empty()) {
        auto n = p.lire(tampon);
        if (!n) return n.echec();
        if (*n == 0) return echec(std::string(lecture_incomplete));
        tampon = tampon.subspan(*n);
    }
    return {};
}

Succes ecrire_tout(Peripherique& p, std::span<const std::uint8_t> donnees) {
    while (!donnees.empty()) {
        auto n = p.ecrire(donnees);
        if (!n) return n.echec();
        if (*n == 0) return echec(std::string(ecriture_incomplete));
        donnees = donnees.subspan(*n);
    }
    return {};
}

void AccesPeripheriques::patienter(std::chrono::milliseconds duree) {
    std::this_thread::sleep_for(duree);
}

Resultat<std::string> lire_fichier_entier(const ChaineSysteme& chemin) {
    auto fichier = ouvrir_lecture_partagee(chemin);
    if (!fichier) return fichier.echec();
    std::string contenu;
    std::uint8_t tampon[8192];
    for (;;) {
        auto lus = fichier->lire(tampon);
        if (!lus) return lus.echec();
        if (*lus == 0) return contenu;
        contenu.append(reinterpret_cast<const char*>(tampon), *lus);
    }
}

}  // namespace velmora::plateforme
