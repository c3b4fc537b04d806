#include "soutien/fichiers_speciaux.hpp"

#include <windows.h>

#include <atomic>

#include "plateforme/windows/chaines.hpp"

namespace velmora::soutien {

struct TubeSansEcrivain::Etat {
    HANDLE serveur = INVALID_HANDLE_VALUE;
};

TubeSansEcrivain::TubeSansEcrivain(const std::filesystem::path&, const std::string& nom)
    : etat_(std::make_unique<Etat>()) {
    static std::atomic<unsigned> compteur{0};
    chemin_.octets = "\\\\.\\pipe\\velmora-essai-" + std::to_string(::GetCurrentProcessId()) + "-" +
                     std::to_string(compteur++) + "-" + nom;
    // Une instance qui écoute : CreateFileW s'y branche aussitôt, ReadFile attend ensuite.
    etat_->serveur = ::CreateNamedPipeW(
        velmora::plateforme::windows::vers_utf16(chemin_.octets).c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
        0, nullptr);
}

TubeSansEcrivain::~TubeSansEcrivain() {
    debloquer();
}

bool TubeSansEcrivain::cree() const {
    return etat_->serveur != INVALID_HANDLE_VALUE;
}

bool TubeSansEcrivain::dans_le_dossier() const {
    return false;
}

void TubeSansEcrivain::debloquer() {
    // Le serveur fermé, une lecture en attente finit sur ERROR_BROKEN_PIPE.
    if (etat_->serveur != INVALID_HANDLE_VALUE) ::CloseHandle(etat_->serveur);
    etat_->serveur = INVALID_HANDLE_VALUE;
}

ChaineSysteme peripherique_caracteres() {
    return ChaineSysteme{"NUL"};
}

bool liens_vers_fichier_suivis() {
    return false;
}

std::optional<std::string> comme_nobody(const std::function<std::string()>&) {
    return std::nullopt;
}

GroupeRootSupplementaire::GroupeRootSupplementaire() = default;
GroupeRootSupplementaire::~GroupeRootSupplementaire() = default;

}  // namespace velmora::soutien
