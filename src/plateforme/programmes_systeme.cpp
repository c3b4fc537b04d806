#include "plateforme/plateforme.hpp"

namespace velmora::plateforme {

std::vector<ChaineSysteme> dossiers_systeme_linux() {
    return {ChaineSysteme{"/usr/bin"}, ChaineSysteme{"/bin"}, ChaineSysteme{"/usr/sbin"},
            ChaineSysteme{"/sbin"}};
}

std::optional<ChaineSysteme> trouver_programme(const std::vector<ChaineSysteme>& dossiers,
                                               std::string_view nom) {
    for (const auto& dossier : dossiers) {
        if (dossier.octets.empty() || dossier.octets.front() != '/') continue;
        auto chemin = joindre_chemin(dossier, nom);
        if (est_executable(chemin)) return chemin;
    }
    return std::nullopt;
}

}  // namespace velmora::plateforme
