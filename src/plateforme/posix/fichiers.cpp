#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "plateforme/plateforme.hpp"
#include "plateforme/posix/lecture_directe.hpp"

namespace velmora::plateforme {

struct Fichier::Poignee {
    int fd = -1;
    bool directe = false;  // O_DIRECT actif
    ~Poignee() {
        if (fd >= 0) ::close(fd);
    }
};

Fichier::Fichier(std::unique_ptr<Poignee> p) : poignee_(std::move(p)) {}
Fichier::Fichier(Fichier&&) noexcept = default;
Fichier& Fichier::operator=(Fichier&&) noexcept = default;
Fichier::~Fichier() = default;

Succes Fichier::positionner(std::uint64_t position) {
    if (::lseek(poignee_->fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        return echec(texte_derniere_erreur());
    }
    return {};
}

Resultat<std::size_t> Fichier::lire(std::span<std::uint8_t> tampon) {
    const ssize_t n = posix::lire_descripteur(poignee_->fd, tampon, poignee_->directe);
    if (n < 0) return echec(texte_derniere_erreur());
    return static_cast<std::size_t>(n);
}

bool Fichier::lecture_directe(bool activer) {
    poignee_->directe = posix::changer_lecture_directe(poignee_->fd, activer);
    return poignee_->directe;
}

Resultat<std::size_t> Fichier::ecrire(std::span<const std::uint8_t> donnees) {
    for (;;) {
        const ssize_t n = ::write(poignee_->fd, donnees.data(), donnees.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        // Un support plein (ENOSPC) est une erreur du système, avec son texte ;
        // "failed to write whole buffer" reste pour une écriture acceptée pour 0 octet.
        if (errno != EINTR) return echec(texte_derniere_erreur());
    }
}

Succes Fichier::vider() {
    if (::fsync(poignee_->fd) != 0) return echec(texte_derniere_erreur());
    return {};
}

// Le point d'accroche du disque brut de Linux (BLKRRPART) ; un fichier n'a rien à relire.
Succes Fichier::actualiser_partitions() {
    return {};
}

Resultat<Metadonnees> Fichier::metadonnees() const {
    struct stat s {};
    if (::fstat(poignee_->fd, &s) != 0) return echec(texte_derniere_erreur());
    return Metadonnees{S_ISREG(s.st_mode), static_cast<std::uint64_t>(s.st_size)};
}

namespace {
Resultat<std::unique_ptr<Fichier::Poignee>> ouvrir(const char* chemin, int mode) {
    const int fd = ::open(chemin, mode | O_CLOEXEC, 0600);
    if (fd < 0) return echec(texte_derniere_erreur());
    auto p = std::make_unique<Fichier::Poignee>();
    p->fd = fd;
    return p;
}
}  // namespace

Resultat<Fichier> ouvrir_lecture_partagee(const ChaineSysteme& chemin) {
    auto p = ouvrir(chemin.octets.c_str(), O_RDONLY);
    if (!p) return p.echec();
    return Fichier(std::move(*p));
}

Resultat<Fichier> ouvrir_lecture_ecriture(const ChaineSysteme& chemin) {
    auto p = ouvrir(chemin.octets.c_str(), O_RDWR);
    if (!p) return p.echec();
    return Fichier(std::move(*p));
}

Resultat<Fichier> creer_copie_privee() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dossier = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    // O_TMPFILE : le fichier n'a jamais de nom, personne d'autre ne peut l'ouvrir.
    auto p = ouvrir(dossier.c_str(), O_TMPFILE | O_RDWR | O_EXCL);
    if (p) return Fichier(std::move(*p));
    std::string modele = dossier + "/velmora-XXXXXX";
    const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
    if (fd < 0) return echec(texte_derniere_erreur());
    ::unlink(modele.c_str());  // supprimé tout de suite : disparaît à la fermeture
    auto poignee = std::make_unique<Fichier::Poignee>();
    poignee->fd = fd;
    return Fichier(std::move(poignee));
}

}  // namespace velmora::plateforme
