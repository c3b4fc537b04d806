// windows.h avant shellapi.h, qui en dépend.
#include <windows.h>

#include <shellapi.h>

#include "plateforme/console.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/windows/chaines.hpp"
#include "plateforme/windows/cng.hpp"

namespace velmora::plateforme {

namespace {

void ecrire_poignee(DWORD quel, std::string_view texte) {
    HANDLE h = ::GetStdHandle(quel);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        // Une vraie console : l'interface large affiche les accents quelle que soit la page de
        // code.
        const std::wstring large = windows::vers_utf16(texte);
        const wchar_t* p = large.data();
        std::size_t reste = large.size();
        while (reste > 0) {
            DWORD ecrits = 0;
            const DWORD n = static_cast<DWORD>(reste > 8192 ? 8192 : reste);
            if (!::WriteConsoleW(h, p, n, &ecrits, nullptr) || ecrits == 0) return;
            p += ecrits;
            reste -= ecrits;
        }
        return;
    }
    // Redirigé : les octets UTF-8 tels quels, sans marque d'ordre.
    while (!texte.empty()) {
        DWORD ecrits = 0;
        const DWORD n = static_cast<DWORD>(texte.size() > (1u << 20) ? (1u << 20) : texte.size());
        if (!::WriteFile(h, texte.data(), n, &ecrits, nullptr) || ecrits == 0) return;
        texte.remove_prefix(ecrits);
    }
}

}  // namespace

std::vector<ChaineSysteme> arguments_programme(int, char**) {
    std::vector<ChaineSysteme> arguments;
    int n = 0;
    // shell32 hors de la table d'importation : chargée ici, après la restriction des DLL.
    using Decoupage = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    static const auto decouper =
        windows::fonction_systeme<Decoupage>(L"shell32.dll", "CommandLineToArgvW");
    if (decouper == nullptr) return arguments;
    LPWSTR* liste = decouper(::GetCommandLineW(), &n);
    if (liste == nullptr) return arguments;
    for (int i = 1; i < n; ++i) arguments.push_back({windows::vers_wtf8(liste[i])});
    ::LocalFree(liste);
    return arguments;
}

void ecrire_sortie(std::string_view utf8) {
    ecrire_poignee(STD_OUTPUT_HANDLE, utf8);
}
void ecrire_erreur(std::string_view utf8) {
    ecrire_poignee(STD_ERROR_HANDLE, utf8);
}

void quitter_console_a_soi_seul() {
    // Deux places suffisent : au-delà, le nombre rendu est celui qu'il faudrait, donc plus d'un.
    DWORD attaches[2];
    const DWORD n = ::GetConsoleProcessList(attaches, 2);
    // Sinon, fermer cette fenêtre noire arrêterait le programme, même en pleine écriture.
    if (console_a_soi_seul(n)) ::FreeConsole();
}

std::string texte_erreur_systeme(std::uint32_t code) {
    wchar_t* tampon = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&tampon), 0, nullptr);
    if (n == 0) {
        const DWORD erreur = ::GetLastError();
        return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
               std::to_string(erreur) + ")";
    }
    std::wstring texte(tampon, n);
    ::LocalFree(tampon);
    while (!texte.empty() && (texte.back() == L' ' || texte.back() == L'\t' ||
                              texte.back() == L'\r' || texte.back() == L'\n')) {
        texte.pop_back();
    }
    return windows::vers_wtf8(texte) + " (os error " + std::to_string(code) + ")";
}

std::string texte_derniere_erreur() {
    return texte_erreur_systeme(::GetLastError());
}

Echec echec_systeme(std::uint32_t code) {
    return Echec{texte_erreur_systeme(code), code};
}

Echec echec_derniere_erreur() {
    return echec_systeme(::GetLastError());
}

bool code_occupe(std::uint32_t code) {
    // Ouverture refusée parce qu'un autre programme tient le volume ou le disque sans le
    // partager, ou en a verrouillé une partie.
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

bool code_support_disparu(std::uint32_t code) {
    constexpr DWORD aucun_peripherique = 433;  // ERROR_NO_SUCH_DEVICE, absent des en-têtes MinGW
    // Ce que rendent lectures et écritures sur la poignée d'un disque retiré : le pilote dit
    // le périphérique absent, non prêt (média parti), ou l'objet du disque n'existe plus.
    return code == ERROR_DEVICE_NOT_CONNECTED || code == aucun_peripherique ||
           code == ERROR_NOT_READY || code == ERROR_FILE_NOT_FOUND;
}

std::uint32_t code_disque_plein() {
    return ERROR_DISK_FULL;
}

std::uint32_t code_partage_refuse() {
    return ERROR_SHARING_VIOLATION;
}

std::uint32_t code_fichier_absent() {
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace velmora::plateforme
