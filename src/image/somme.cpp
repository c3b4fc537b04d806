#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/image.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"

namespace velmora::image {

namespace {

constexpr std::string_view somme_sans_rapport =
    "La somme SHA-256 ne correspond pas au nom de l’image.";
constexpr std::string_view somme_pas_ordinaire = "pas un fichier ordinaire";
constexpr std::string_view somme_trop_longue = "fichier de plus de 4 096 octets";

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
    const auto place = [](std::string_view cause) {
        return echec("Place la somme .sha256 à côté de l’image (" + std::string(cause) + ").");
    };
    const ChaineSysteme chemin_somme{chemin.octets + ".sha256"};
    auto fichier = plateforme::ouvrir_fichier_utilisateur(chemin_somme);
    if (!fichier) return place(fichier.message());
    if (!*fichier) return place(somme_pas_ordinaire);
    // Une somme liée à un fichier sans fin ne remplit pas la mémoire : lue au plus un octet
    // au-delà de la limite.
    std::string contenu;
    std::array<std::uint8_t, 1024> tampon{};
    while (contenu.size() <= plateforme::taille_somme_max) {
        auto lus = (*fichier)->lire(tampon);
        if (!lus) return place(lus.message());
        if (*lus == 0) return lire_texte_somme(contenu, plateforme::nom_de_fichier(chemin));
        contenu.append(reinterpret_cast<const char*>(tampon.data()), *lus);
    }
    return place(somme_trop_longue);
}

}  // namespace velmora::image
