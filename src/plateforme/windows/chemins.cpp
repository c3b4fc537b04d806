#include <windows.h>

#include "plateforme/chemins.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/windows/chaines.hpp"

namespace velmora::plateforme {

namespace {
bool est_separateur(char c) {
    return c == '\\' || c == '/';
}
// Longueur de la racine : "C:\", "C:", "\\serveur\partage\", "\" ; 0 pour un chemin relatif.
std::size_t longueur_racine(const std::string& s) {
    if (s.size() >= 2 && s[1] == ':') return s.size() >= 3 && est_separateur(s[2]) ? 3 : 2;
    if (s.size() >= 2 && est_separateur(s[0]) && est_separateur(s[1])) {
        std::size_t n = 0, pos = 2;
        while (pos < s.size() && n < 2) {
            if (est_separateur(s[pos])) ++n;
            ++pos;
        }
        return pos;
    }
    return !s.empty() && est_separateur(s[0]) ? 1 : 0;
}
}  // namespace

ChaineSysteme joindre_chemin(const ChaineSysteme& dossier, std::string_view nom) {
    if (dossier.octets.empty()) return {std::string(nom)};
    std::string s = dossier.octets;
    if (!est_separateur(s.back()) && !(s.size() == 2 && s[1] == ':')) s += '\\';
    s += nom;
    return {std::move(s)};
}

std::optional<ChaineSysteme> dossier_parent(const ChaineSysteme& chemin) {
    std::string s = chemin.octets;
    const std::size_t racine = longueur_racine(s);
    while (s.size() > racine && est_separateur(s.back())) s.pop_back();
    if (s.size() <= racine) return std::nullopt;
    std::size_t fin = s.size();
    while (fin > racine && !est_separateur(s[fin - 1])) --fin;
    if (fin == 0) return std::nullopt;
    while (fin > racine && est_separateur(s[fin - 1])) --fin;
    s.resize(fin);
    return ChaineSysteme{std::move(s)};
}

bool est_fichier_ordinaire(const ChaineSysteme& chemin) {
    // CreateFileW suit les liens, contrairement à GetFileAttributesW ; aucun droit demandé.
    const HANDLE h = ::CreateFileW(windows::vers_utf16(chemin.octets).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION infos{};
    const bool ok = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &infos) &&
                    (infos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(h);
    return ok;
}

bool est_executable(const ChaineSysteme& chemin) {
    return est_fichier_ordinaire(chemin);
}

}  // namespace velmora::plateforme
