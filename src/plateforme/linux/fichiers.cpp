#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <string>

#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/linux/identite_demandeur.hpp"
#include "plateforme/linux/lecture_directe.hpp"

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
    const ssize_t n = noyau::lire_descripteur(poignee_->fd, tampon, poignee_->directe);
    if (n < 0) return echec(texte_derniere_erreur());
    return static_cast<std::size_t>(n);
}

bool Fichier::lecture_directe(bool activer) {
    poignee_->directe = noyau::changer_lecture_directe(poignee_->fd, activer);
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

// Le disque brut de Linux est celui du moteur du noyau, qui le sait ; un fichier ne disparaît pas.
bool Fichier::support_disparu() {
    return false;
}

Resultat<Metadonnees> Fichier::metadonnees() const {
    struct stat s {};
    if (::fstat(poignee_->fd, &s) != 0) return echec(texte_derniere_erreur());
    return Metadonnees{S_ISREG(s.st_mode), static_cast<std::uint64_t>(s.st_size)};
}

namespace {
Resultat<std::unique_ptr<Fichier::Poignee>> ouvrir(const char* chemin, int mode) {
    const int fd = ::open(chemin, mode | O_CLOEXEC, 0600);
    if (fd < 0) return echec_derniere_erreur();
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

namespace {

bool meme_fichier(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// O_PATH n'ouvre pas ce que nomme le chemin : aucun tube n'attend son écrivain, aucun pilote de
// périphérique n'est appelé. Seul un fichier ordinaire est ouvert pour de bon, par
// /proc/self/fd : c'est bien celui qu'on vient de voir, et ses droits sont vérifiés à nouveau.
// Rien (nul) pour tout autre chose qu'un fichier ordinaire.
Resultat<std::unique_ptr<Fichier::Poignee>> ouvrir_ordinaire(const char* chemin) {
    const int repere = ::open(chemin, O_PATH | O_CLOEXEC);
    if (repere < 0) return echec(texte_derniere_erreur());
    Fichier::Poignee garde;
    garde.fd = repere;
    struct stat vu {};
    if (::fstat(repere, &vu) != 0) return echec(texte_derniere_erreur());
    if (!S_ISREG(vu.st_mode)) return std::unique_ptr<Fichier::Poignee>();
    constexpr int mode = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string lien = "/proc/self/fd/" + std::to_string(repere);
    int fd = ::open(lien.c_str(), mode);
    if (fd < 0 && errno == ENOENT) fd = ::open(chemin, mode);  // sans /proc
    if (fd < 0) return echec(texte_derniere_erreur());
    auto p = std::make_unique<Fichier::Poignee>();
    p->fd = fd;
    struct stat ouvert {};
    if (::fstat(fd, &ouvert) != 0) return echec(texte_derniere_erreur());
    if (!S_ISREG(ouvert.st_mode) || !meme_fichier(vu, ouvert)) {
        return std::unique_ptr<Fichier::Poignee>();
    }
    // Un fichier ordinaire ne bloque jamais ; le drapeau part pour les lectures à venir.
    const int drapeaux = ::fcntl(fd, F_GETFL);
    if (drapeaux < 0 || ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0) {
        return echec(texte_derniere_erreur());
    }
    return p;
}

}  // namespace

Resultat<std::optional<Fichier>> ouvrir_fichier_utilisateur(const ChaineSysteme& chemin) {
    auto demandeur = noyau::identite_demandeur();
    if (!demandeur) return demandeur.echec();
    std::optional<noyau::IdentiteEmpruntee> emprunt;
    if (*demandeur) {
        // Root n'ouvre ici que ce que l'utilisateur pourrait ouvrir lui-même.
        auto pris = noyau::IdentiteEmpruntee::prendre(**demandeur);
        if (!pris) return pris.echec();
        emprunt.emplace(std::move(*pris));
    }
    auto p = ouvrir_ordinaire(chemin.octets.c_str());
    emprunt.reset();  // les droits de root reviennent avant tout le reste
    if (!p) return p.echec();
    if (!*p) return std::optional<Fichier>{};
    return std::optional<Fichier>(Fichier(std::move(*p)));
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
