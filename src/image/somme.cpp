#include <optional>
#include <string_view>

#include "image/image.hpp"

namespace velmora::image {

namespace {

constexpr std::string_view somme_sans_rapport =
    "La somme SHA-256 ne correspond pas au nom de l’image.";

bool est_hexadecimal(std::string_view s) {
    for (const char c : s) {
        const bool chiffre = c >= '0' && c <= '9';
        const bool lettre = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!chiffre && !lettre) return false;
    }
    return true;
}

// Coupe au premier espace Unicode ; l'espace lui-même n'appartient à aucune des parties.
std::pair<std::string_view, std::string_view> couper(std::string_view texte) {
    std::size_t pos = 0;
    while (pos < texte.size()) {
        const std::size_t debut = pos;
        if (est_espace_unicode(lire_point_de_code(texte, pos))) {
            return {texte.substr(0, debut), texte.substr(pos)};
        }
    }
    return {texte, {}};
}

}  // namespace

Resultat<std::string> lire_texte_somme(std::string_view contenu,
                                       const std::optional<std::string>& nom_image) {
    if (!est_utf8_valide(contenu)) {
        return echec("Place la somme .sha256 à côté de l’image (" +
                     std::string(plateforme::texte_non_utf8) + ").");
    }
    const auto [somme, reste] = couper(contenu);
    if (somme.size() != 64 || !est_hexadecimal(somme))
        return echec(std::string(somme_sans_rapport));

    std::string_view nom = rogner_espaces(reste);
    while (!nom.empty() && nom.front() == '*') nom.remove_prefix(1);
    if (!nom_image || nom != *nom_image) return echec(std::string(somme_sans_rapport));

    std::string minuscules(somme);
    for (char& c : minuscules) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return minuscules;
}

Resultat<std::string> lire_somme_attendue(const ChaineSysteme& chemin) {
    const ChaineSysteme chemin_somme{chemin.octets + ".sha256"};
    auto contenu = plateforme::lire_fichier_entier(chemin_somme);
    if (!contenu)
        return echec("Place la somme .sha256 à côté de l’image (" + contenu.message() + ").");
    return lire_texte_somme(*contenu, plateforme::nom_de_fichier(chemin));
}

}  // namespace velmora::image
