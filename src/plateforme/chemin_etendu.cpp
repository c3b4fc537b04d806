// La forme étendue des chemins de Windows, simple texte : essayée sur les deux systèmes.
#include "plateforme/chemins.hpp"

namespace velmora::plateforme {

std::string forme_etendue(std::string_view complet) {
    const bool lecteur =
        complet.size() >= 3 && complet[1] == ':' && complet[2] == '\\' &&
        ((complet[0] >= 'A' && complet[0] <= 'Z') || (complet[0] >= 'a' && complet[0] <= 'z'));
    if (lecteur) return "\\\\?\\" + std::string(complet);
    const bool deja = complet.starts_with("\\\\?\\") || complet.starts_with("\\\\.\\");
    if (!deja && complet.starts_with("\\\\") && complet.size() > 2) {
        return "\\\\?\\UNC\\" + std::string(complet.substr(2));
    }
    return std::string(complet);
}

}  // namespace velmora::plateforme
