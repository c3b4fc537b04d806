#include <sys/stat.h>
#include <unistd.h>

#include "plateforme/chemins.hpp"

namespace velmora::plateforme {

ChaineSysteme joindre_chemin(const ChaineSysteme& dossier, std::string_view nom) {
    if (dossier.octets.empty()) return {std::string(nom)};
    std::string s = dossier.octets;
    if (s.back() != '/') s += '/';
    s += nom;
    return {std::move(s)};
}

std::optional<ChaineSysteme> dossier_parent(const ChaineSysteme& chemin) {
    std::string s = chemin.octets;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    const auto pos = s.rfind('/');
    if (s == "/" || pos == std::string::npos) return std::nullopt;
    if (pos == 0) return ChaineSysteme{"/"};
    s.resize(pos);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return ChaineSysteme{std::move(s)};
}

bool est_fichier_ordinaire(const ChaineSysteme& chemin) {
    struct stat infos {};
    // stat suit les liens ; toute erreur vaut « non ».
    return ::stat(chemin.octets.c_str(), &infos) == 0 && S_ISREG(infos.st_mode);
}

bool est_executable(const ChaineSysteme& chemin) {
    struct stat s {};
    return ::stat(chemin.octets.c_str(), &s) == 0 && S_ISREG(s.st_mode) &&
           ::access(chemin.octets.c_str(), X_OK) == 0;
}

}  // namespace velmora::plateforme
