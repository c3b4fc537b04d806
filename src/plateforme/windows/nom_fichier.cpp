#include "plateforme/chemins.hpp"

namespace velmora::plateforme {

std::optional<std::string> nom_de_fichier(const ChaineSysteme& chemin) {
    std::string_view c = chemin.octets;
    // "C:nom" : la lettre de lecteur n'appartient pas au nom.
    if (c.size() >= 2 && c[1] == ':' &&
        ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'))) {
        c.remove_prefix(2);
    }
    while (!c.empty() && (c.back() == '/' || c.back() == '\\')) c.remove_suffix(1);
    const auto barre = c.find_last_of("/\\");
    const std::string_view nom = barre == std::string_view::npos ? c : c.substr(barre + 1);
    if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
    return std::string(nom);
}

}  // namespace velmora::plateforme
