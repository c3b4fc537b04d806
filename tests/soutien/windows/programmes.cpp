#include <windows.h>

#include <thread>

#include "soutien/programmes.hpp"
#include "soutien/systeme.hpp"

namespace velmora::soutien {

PowershellAttendu powershell_attendu() {
    const std::string systeme = lire_variable("SystemRoot").value_or("?") + "\\system32";
    return {systeme, systeme + "\\WindowsPowerShell\\v1.0\\Modules",
            systeme + "\\WindowsPowerShell\\v1.0\\powershell.exe"};
}

bool programmes_cherches_dans_path() {
    return false;
}

struct TubeHeritable::Etat {
    HANDLE lecture = nullptr;
    HANDLE ecriture = nullptr;
};

TubeHeritable::TubeHeritable() : etat_(std::make_unique<Etat>()) {
    SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&etat_->lecture, &etat_->ecriture, &heritable, 0)) {
        etat_->lecture = etat_->ecriture = nullptr;
        return;
    }
    // Seul le bout d'écriture reste héritable.
    ::SetHandleInformation(etat_->lecture, HANDLE_FLAG_INHERIT, 0);
}

TubeHeritable::~TubeHeritable() {
    fermer_ecriture();
    if (etat_->lecture != nullptr) ::CloseHandle(etat_->lecture);
}

bool TubeHeritable::ouvert() const {
    return etat_->lecture != nullptr;
}

void TubeHeritable::fermer_ecriture() {
    if (etat_->ecriture != nullptr) ::CloseHandle(etat_->ecriture);
    etat_->ecriture = nullptr;
}

bool TubeHeritable::fin_vue_dans(std::chrono::milliseconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    for (;;) {
        DWORD dispo = 0;
        if (!::PeekNamedPipe(etat_->lecture, nullptr, 0, nullptr, &dispo, nullptr)) {
            return ::GetLastError() == ERROR_BROKEN_PIPE;
        }
        if (std::chrono::steady_clock::now() >= fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace velmora::soutien
