#include <windows.h>
#include <winnetwk.h>

#include <optional>
#include <string>
#include <vector>

#include "plateforme/chemins.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/windows/chaines.hpp"

namespace velmora::plateforme {

namespace {

using FonctionUniversel = DWORD(WINAPI*)(LPCWSTR, DWORD, LPVOID, LPDWORD);

// mpr.dll n'est lu que du dossier système, et seulement quand un lecteur réseau sert.
FonctionUniversel fonction_universel() {
    static const FonctionUniversel f = [] {
        HMODULE mpr = ::LoadLibraryExW(L"mpr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!mpr) return FonctionUniversel{};
        return reinterpret_cast<FonctionUniversel>(
            reinterpret_cast<void*>(::GetProcAddress(mpr, "WNetGetUniversalNameW")));
    }();
    return f;
}

bool est_reseau(char lettre) {
    const wchar_t racine[] = {static_cast<wchar_t>(lettre), L':', L'\\', 0};
    return ::GetDriveTypeW(racine) == DRIVE_REMOTE;
}

Resultat<ChaineSysteme> universel(const ChaineSysteme& chemin) {
    const FonctionUniversel f = fonction_universel();
    if (!f) return echec(texte_derniere_erreur());
    const std::wstring large = windows::vers_utf16(chemin.octets);
    std::vector<unsigned char> tampon(1024);
    for (;;) {
        DWORD taille = static_cast<DWORD>(tampon.size());
        const DWORD code = f(large.c_str(), UNIVERSAL_NAME_INFO_LEVEL, tampon.data(), &taille);
        if (code == ERROR_MORE_DATA && taille > tampon.size()) {
            tampon.resize(taille);
            continue;
        }
        if (code != NO_ERROR) return echec(texte_erreur_systeme(code));
        const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(tampon.data());
        if (!info->lpUniversalName) return echec(texte_erreur_systeme(ERROR_BAD_NETPATH));
        return ChaineSysteme{windows::vers_wtf8(info->lpUniversalName)};
    }
}

// La cible DOS d'une lettre : « \??\C:\vrai » pour un subst, « \Device\… » pour un volume.
std::optional<std::string> cible_dos(char lettre) {
    const wchar_t nom[] = {static_cast<wchar_t>(lettre), L':', 0};
    std::vector<wchar_t> tampon(MAX_PATH);
    for (;;) {
        const DWORD n = ::QueryDosDeviceW(nom, tampon.data(), static_cast<DWORD>(tampon.size()));
        if (n != 0) return windows::vers_wtf8(tampon.data());  // la première cible, la courante
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || tampon.size() >= 65536) {
            return std::nullopt;
        }
        tampon.resize(tampon.size() * 2);
    }
}

Resultat<ChaineSysteme> absolu(const ChaineSysteme& chemin) {
    const std::wstring large = windows::vers_utf16(chemin.octets);
    std::vector<wchar_t> tampon(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFullPathNameW(large.c_str(), static_cast<DWORD>(tampon.size()),
                                           tampon.data(), nullptr);
        if (n == 0) {
            return echec("Le chemin de l’image est invalide (" + texte_derniere_erreur() + ").");
        }
        if (n < tampon.size()) return ChaineSysteme{windows::vers_wtf8({tampon.data(), n})};
        tampon.resize(n);
    }
}

}  // namespace

Resultat<ChaineSysteme> chemin_pour_installateur(const ChaineSysteme& chemin) {
    auto a = absolu(chemin);
    if (!a) return a;
    return hors_lecteur_reseau(hors_lecteur_substitue(*a, cible_dos), {est_reseau, universel});
}

}  // namespace velmora::plateforme
