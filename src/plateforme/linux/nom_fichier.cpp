#include "plateforme/chemins.hpp"

namespace velmora::plateforme {

std::optional<std::string> nom_de_fichier(const ChaineSysteme& chemin) {
    std::string_view c = chemin.octets;
    while (!c.empty() && c.back() == '/') c.remove_suffix(1);
    const auto barre = c.rfind('/');
    const std::string_view nom = barre == std::string_view::npos ? c : c.substr(barre + 1);
    if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
    return std::string(nom);
}

}  // namespace velmora::plateforme
