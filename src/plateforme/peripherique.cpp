#include <cstring>
#include <new>
#include <thread>

#include "plateforme/chemins.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::plateforme {

TamponAligne::TamponAligne(std::size_t taille)
    : donnees_(static_cast<std::uint8_t*>(
          ::operator new (taille == 0 ? alignement : taille, std::align_val_t{alignement}))),
      taille_(taille) {
    std::memset(donnees_, 0, taille_);
}

TamponAligne::TamponAligne(TamponAligne&& autre) noexcept
    : donnees_(std::exchange(autre.donnees_, nullptr)), taille_(std::exchange(autre.taille_, 0)) {}

TamponAligne& TamponAligne::operator=(TamponAligne&& autre) noexcept {
    std::swap(donnees_, autre.donnees_);
    std::swap(taille_, autre.taille_);
    return *this;
}

TamponAligne::~TamponAligne() {
    if (donnees_ != nullptr) ::operator delete (donnees_, std::align_val_t{alignement});
}

bool etiquette_analyse_refusee(std::uint32_t etiquette) {
    constexpr std::uint32_t point_de_montage = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT
    constexpr std::uint32_t lien_symbolique = 0xA000000C;   // IO_REPARSE_TAG_SYMLINK
    return etiquette == point_de_montage || etiquette == lien_symbolique;
}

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
