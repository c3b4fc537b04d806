#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plateforme/erreurs.hpp"
#include "plateforme/linux/disque_aligne.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::plateforme {

namespace {

// O_DIRECT exige des positions et des longueurs multiples du secteur logique (512 octets pour
// toute clé acceptée) et des tampons alignés : le reste passe par un tampon aligné.
constexpr std::uint64_t granule = 512;
constexpr std::size_t taille_relais = 1 << 20;

std::uint64_t arrondi_bas(std::uint64_t v) {
    return v / granule * granule;
}
std::uint64_t arrondi_haut(std::uint64_t v) {
    return (v + granule - 1) / granule * granule;
}

struct LibererAligne {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

class DisqueAligne final : public Peripherique {
  public:
    DisqueAligne(int fd, bool bloc) : fd_(fd), bloc_(bloc) {}
    ~DisqueAligne() override { ::close(fd_); }

    Succes positionner(std::uint64_t position) override {
        position_ = position;
        return {};
    }

    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        if (tampon.empty()) return std::size_t{0};
        if (direct_possible(tampon.data(), tampon.size())) {
            auto n = lire_a(tampon.data(), tampon.size(), position_);
            if (n) position_ += *n;
            return n;
        }
        auto relais = tampon_relais();
        if (!relais) return relais.echec();
        const std::uint64_t debut = arrondi_bas(position_);
        const std::uint64_t decalage = position_ - debut;
        const std::uint64_t voulu =
            std::min<std::uint64_t>(tampon.size(), taille_relais - decalage);
        auto n = lire_a(*relais, arrondi_haut(decalage + voulu), debut);
        if (!n) return n;
        if (*n <= decalage) return std::size_t{0};
        const std::size_t copie = std::min<std::size_t>(voulu, *n - decalage);
        std::memcpy(tampon.data(), *relais + decalage, copie);
        position_ += copie;
        return copie;
    }

    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override {
        if (donnees.empty()) return std::size_t{0};
        if (direct_possible(donnees.data(), donnees.size())) {
            auto n = ecrire_a(donnees.data(), donnees.size(), position_);
            if (n) position_ += *n;
            return n;
        }
        auto relais = tampon_relais();
        if (!relais) return relais.echec();
        const std::uint64_t debut = arrondi_bas(position_);
        const std::uint64_t decalage = position_ - debut;
        const std::uint64_t voulu =
            std::min<std::uint64_t>(donnees.size(), taille_relais - decalage);
        const std::uint64_t longueur = arrondi_haut(decalage + voulu);
        // Les secteurs à moitié couverts gardent le reste de leur contenu.
        std::memset(*relais, 0, longueur);
        if (decalage != 0 || longueur != decalage + voulu) {
            auto lus = lire_a(*relais, longueur, debut);
            if (!lus) return lus;
        }
        std::memcpy(*relais + decalage, donnees.data(), voulu);
        auto n = ecrire_a(*relais, longueur, debut);
        if (!n) return n;
        if (*n <= decalage) return std::size_t{0};
        const std::size_t ecrits = std::min<std::size_t>(voulu, *n - decalage);
        position_ += ecrits;
        return ecrits;
    }

    Succes vider() override {
        if (::fsync(fd_) != 0) return noter_echec();
        return {};
    }

    // Une clé arrachée garde ce descripteur ouvert : le noyau rend ENODEV, ENXIO ou ENOSPC, ou
    // des lectures vides, sa capacité tombée à zéro et son entrée de /sys/dev/block partie.
    bool support_disparu() override {
        if (!bloc_) return false;
        if (code_support_disparu(derniere_erreur_)) return true;
        std::uint64_t octets = 0;
        if (::ioctl(fd_, BLKGETSIZE64, &octets) != 0) return code_support_disparu(errno);
        if (octets == 0) return true;
        struct stat s {};
        if (::fstat(fd_, &s) != 0) return false;
        const auto entree = "/sys/dev/block/" + std::to_string(major(s.st_rdev)) + ":" +
                            std::to_string(minor(s.st_rdev));
        return ::access(entree.c_str(), F_OK) != 0 && errno == ENOENT;
    }

    // La clé est déjà complète et vérifiée : un refus du noyau ne change rien pour elle.
    Succes actualiser_partitions() override {
        if (bloc_) (void)::ioctl(fd_, BLKRRPART);
        return {};
    }

  private:
    bool direct_possible(const void* p, std::size_t taille) const {
        return position_ % granule == 0 && taille % granule == 0 &&
               reinterpret_cast<std::uintptr_t>(p) % alignement_direct == 0;
    }

    Resultat<std::uint8_t*> tampon_relais() {
        if (!relais_) {
            auto* p =
                static_cast<std::uint8_t*>(std::aligned_alloc(alignement_direct, taille_relais));
            if (p == nullptr) return echec(texte_erreur_systeme(ENOMEM));
            relais_.reset(p);
        }
        return relais_.get();
    }

    Resultat<std::size_t> lire_a(std::uint8_t* p, std::size_t n, std::uint64_t position) {
        for (;;) {
            const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(position));
            if (r >= 0) return static_cast<std::size_t>(r);
            if (errno != EINTR) return noter_echec();
        }
    }

    Resultat<std::size_t> ecrire_a(const std::uint8_t* p, std::size_t n, std::uint64_t position) {
        for (;;) {
            const ssize_t r = ::pwrite(fd_, p, n, static_cast<off_t>(position));
            if (r >= 0) return static_cast<std::size_t>(r);
            // Au-delà de la fin du support : plus rien n'est accepté.
            if (errno == ENOSPC) {
                derniere_erreur_ = ENOSPC;
                return std::size_t{0};
            }
            if (errno != EINTR) return noter_echec();
        }
    }

    Echec noter_echec() {
        derniere_erreur_ = static_cast<std::uint32_t>(errno);
        return echec_systeme(derniere_erreur_);
    }

    int fd_;
    bool bloc_;
    std::uint32_t derniere_erreur_ = 0;  // celle de la dernière opération en échec
    std::uint64_t position_ = 0;
    std::unique_ptr<std::uint8_t, LibererAligne> relais_;
};

class PointDeMontage final : public Volume {
  public:
    explicit PointDeMontage(ChaineSysteme c) : chemin(std::move(c)) {}
    ChaineSysteme chemin;
};

bool est_chemin_dev(const std::string& c) {
    if (c.rfind("/dev/", 0) != 0 || c.size() == 5) return false;
    return c.find("/..") == std::string::npos && c.find("/./") == std::string::npos;
}

class AccesNoyau final : public AccesPeripheriques {
    Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme& chemin) override {
        if (chemin.octets.empty() || chemin.octets.front() != '/') {
            return echec("Point de montage invalide.");
        }
        return std::unique_ptr<Volume>(std::make_unique<PointDeMontage>(chemin));
    }
    // Pas de verrou de volume sous Linux : l'ouverture exclusive du disque entier en tient lieu.
    Succes verrouiller(Volume&) override { return {}; }
    Succes demonter(Volume& volume) override {
        const auto& point = static_cast<PointDeMontage&>(volume).chemin;
        // Sans MNT_DETACH : un système de fichiers occupé reste monté et le dit. Sans suivre
        // de lien : seul ce point de montage-là est démonté.
        if (::umount2(point.octets.c_str(), UMOUNT_NOFOLLOW) != 0) return echec_derniere_erreur();
        return {};
    }
    Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme& chemin) override {
        if (!est_chemin_dev(chemin.octets)) return echec("Chemin de disque Linux invalide.");
        // Rien d'autre qu'un périphérique bloc n'est ouvert : ouvrir certains périphériques
        // caractère suffit à agir (chien de garde). Revérifié sur le descripteur.
        struct stat avant {};
        if (::stat(chemin.octets.c_str(), &avant) != 0) return echec(texte_derniere_erreur());
        if (!S_ISBLK(avant.st_mode)) return echec("Chemin de disque Linux invalide.");
        const int fd = ::open(chemin.octets.c_str(), O_RDWR | O_EXCL | O_CLOEXEC | O_DIRECT);
        if (fd < 0) return echec_derniere_erreur();
        struct stat s {};
        if (::fstat(fd, &s) != 0 || !S_ISBLK(s.st_mode)) {
            ::close(fd);
            return echec("Chemin de disque Linux invalide.");
        }
        return std::unique_ptr<Peripherique>(std::make_unique<DisqueAligne>(fd, true));
    }
};

}  // namespace

AccesPeripheriques& acces_systeme() {
    static AccesNoyau acces;
    return acces;
}

Resultat<std::unique_ptr<Peripherique>> ouvrir_fichier_aligne(const ChaineSysteme& chemin) {
    int fd = ::open(chemin.octets.c_str(), O_RDWR | O_CLOEXEC | O_DIRECT);
    // tmpfs et quelques autres refusent O_DIRECT : le découpage aligné reste le même.
    if (fd < 0 && errno == EINVAL) fd = ::open(chemin.octets.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return echec(texte_derniere_erreur());
    struct stat s {};
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        return echec("Ce n’est pas un fichier ordinaire.");
    }
    return std::unique_ptr<Peripherique>(std::make_unique<DisqueAligne>(fd, false));
}

}  // namespace velmora::plateforme
