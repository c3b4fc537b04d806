#include "soutien/fichiers_speciaux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::soutien {

struct TubeSansEcrivain::Etat {
    bool cree = false;
    int ecrivain = -1;
};

TubeSansEcrivain::TubeSansEcrivain(const std::filesystem::path& dossier, const std::string& nom)
    : chemin_{(dossier / nom).string()}, etat_(std::make_unique<Etat>()) {
    etat_->cree = ::mkfifo(chemin_.octets.c_str(), 0666) == 0;
}

TubeSansEcrivain::~TubeSansEcrivain() {
    if (etat_->ecrivain >= 0) ::close(etat_->ecrivain);
    if (etat_->cree) ::unlink(chemin_.octets.c_str());
}

bool TubeSansEcrivain::cree() const {
    return etat_->cree;
}

bool TubeSansEcrivain::dans_le_dossier() const {
    return true;
}

void TubeSansEcrivain::debloquer() {
    // Un lecteur en attente d'ouverture est libéré par l'écrivain, puis lit la fin du tube.
    if (etat_->ecrivain < 0)
        etat_->ecrivain = ::open(chemin_.octets.c_str(), O_WRONLY | O_NONBLOCK);
    if (etat_->ecrivain >= 0) {
        ::close(etat_->ecrivain);
        etat_->ecrivain = -1;
    }
}

ChaineSysteme peripherique_caracteres() {
    return ChaineSysteme{"/dev/null"};
}

bool liens_vers_fichier_suivis() {
    return true;
}

std::optional<std::string> comme_nobody(const std::function<std::string()>& f) {
    if (::geteuid() != 0) return std::nullopt;
    int tube[2];
    if (::pipe(tube) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::close(tube[0]);
        // Appels système directs, comme pour l'intrus : plus aucun autre fil dans l'enfant.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
            ::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0) {
            ::_exit(10);
        }
        const std::string texte = f();
        const char* p = texte.data();
        std::size_t reste = texte.size();
        while (reste > 0) {
            const ssize_t n = ::write(tube[1], p, reste);
            if (n <= 0) ::_exit(11);
            p += n;
            reste -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(tube[1]);
    std::string texte;
    char tampon[4096];
    for (;;) {
        const ssize_t n = ::read(tube[0], tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        texte.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(tube[0]);
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return std::nullopt;
    return texte;
}

// Appels système directs : seul le fil du test change de groupes.
GroupeRootSupplementaire::GroupeRootSupplementaire() {
    const gid_t root = 0;
    actif_ = ::geteuid() == 0 && ::syscall(SYS_setgroups, 1, &root) == 0;
}

GroupeRootSupplementaire::~GroupeRootSupplementaire() {
    if (actif_) ::syscall(SYS_setgroups, 0, nullptr);
}

}  // namespace velmora::soutien
