#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "soutien/programmes.hpp"

namespace velmora::soutien {

PowershellAttendu powershell_attendu() {
    return {"/", "/WindowsPowerShell/v1.0/Modules", "powershell.exe"};
}

bool programmes_cherches_dans_path() {
    return true;
}

struct TubeHeritable::Etat {
    int lecture = -1;
    int ecriture = -1;
};

TubeHeritable::TubeHeritable() : etat_(std::make_unique<Etat>()) {
    int fds[2];
    if (::pipe(fds) != 0) return;  // sans O_CLOEXEC : hérité par tout exec
    etat_->lecture = fds[0];
    etat_->ecriture = fds[1];
}

TubeHeritable::~TubeHeritable() {
    fermer_ecriture();
    if (etat_->lecture >= 0) ::close(etat_->lecture);
}

bool TubeHeritable::ouvert() const {
    return etat_->lecture >= 0;
}

void TubeHeritable::fermer_ecriture() {
    if (etat_->ecriture >= 0) ::close(etat_->ecriture);
    etat_->ecriture = -1;
}

bool TubeHeritable::fin_vue_dans(std::chrono::milliseconds delai) {
    pollfd attente{etat_->lecture, POLLIN, 0};
    if (::poll(&attente, 1, static_cast<int>(delai.count())) != 1) return false;
    char c;
    return ::read(etat_->lecture, &c, 1) == 0;
}

}  // namespace velmora::soutien
