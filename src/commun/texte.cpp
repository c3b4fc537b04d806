#include "commun/texte.hpp"

#include <array>
#include <cstdint>

namespace velmora {

namespace {

// Ce qu'annonce un octet de tête : la longueur de la séquence (0 s'il ne peut en commencer
// aucune) et les bornes du deuxième octet, qui excluent les formes trop longues, les demi-paires
// de substitution et ce qui dépasse U+10FFFF.
struct Tete {
    std::uint8_t longueur = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
};

constexpr auto tetes = [] {
    std::array<Tete, 256> t{};
    for (int c = 0; c < 0x80; ++c) t[c].longueur = 1;
    for (int c = 0xC2; c <= 0xDF; ++c) t[c].longueur = 2;
    for (int c = 0xE0; c <= 0xEF; ++c) t[c].longueur = 3;
    for (int c = 0xF0; c <= 0xF4; ++c) t[c].longueur = 4;
    t[0xE0].min2 = 0xA0;
    t[0xED].max2 = 0x9F;
    t[0xF0].min2 = 0x90;
    t[0xF4].max2 = 0x8F;
    return t;
}();

// Octets de la séquence qui commence à `i` tant qu'elle est bien formée : sa longueur si elle
// est complète, sinon son plus long préfixe valide (au moins 1).
std::size_t prefixe_valide(std::string_view s, std::size_t i, std::size_t& attendu) {
    const Tete t = tetes[static_cast<unsigned char>(s[i])];
    attendu = t.longueur;
    if (t.longueur <= 1) return 1;
    const auto o = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (i + 1 >= s.size() || o(i + 1) < t.min2 || o(i + 1) > t.max2) return 1;
    std::size_t k = 2;
    while (k < t.longueur && i + k < s.size() && (o(i + k) & 0xC0) == 0x80) ++k;
    return k;
}

// Longueur de la séquence valide qui commence à `i`, 0 si elle est invalide.
std::size_t longueur_sequence(std::string_view s, std::size_t i) {
    std::size_t attendu = 0;
    const std::size_t n = prefixe_valide(s, i, attendu);
    return n == attendu ? n : 0;
}

// Nombre d'octets qu'une séquence invalide consomme avant U+FFFD (plus long préfixe valide).
std::size_t longueur_invalide(std::string_view s, std::size_t i) {
    std::size_t attendu = 0;
    return prefixe_valide(s, i, attendu);
}

}  // namespace

bool est_utf8_valide(std::string_view octets) {
    for (std::size_t i = 0; i < octets.size();) {
        const std::size_t n = longueur_sequence(octets, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::optional<std::string> en_texte(const ChaineSysteme& chaine) {
    if (!est_utf8_valide(chaine.octets)) return std::nullopt;
    return chaine.octets;
}

std::string utf8_avec_remplacement(std::string_view octets) {
    std::string sortie;
    sortie.reserve(octets.size());
    for (std::size_t i = 0; i < octets.size();) {
        const std::size_t n = longueur_sequence(octets, i);
        if (n > 0) {
            sortie.append(octets.substr(i, n));
            i += n;
        } else {
            sortie.append("\xEF\xBF\xBD");
            i += longueur_invalide(octets, i);
        }
    }
    return sortie;
}

bool est_espace_unicode(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char32_t lire_point_de_code(std::string_view t, std::size_t& pos) {
    const std::size_t n = longueur_sequence(t, pos);
    const auto c = static_cast<unsigned char>(t[pos]);
    if (n == 0) {
        pos += 1;
        return 0xFFFD;
    }
    // Bits utiles de l'octet de tête selon la longueur, puis six bits par octet de suite.
    static constexpr unsigned char masques[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t r = c & masques[n];
    for (std::size_t k = 1; k < n; ++k) {
        r = (r << 6) | (static_cast<unsigned char>(t[pos + k]) & 0x3F);
    }
    pos += n;
    return r;
}

void ajouter_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (c >> 18)));
        s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view rogner_espaces_fin(std::string_view texte) {
    std::size_t fin = 0;
    for (std::size_t i = 0; i < texte.size();) {
        const char32_t c = lire_point_de_code(texte, i);
        if (!est_espace_unicode(c)) fin = i;
    }
    return texte.substr(0, fin);
}

std::string_view rogner_espaces(std::string_view texte) {
    std::size_t debut = 0;
    while (debut < texte.size()) {
        std::size_t i = debut;
        if (!est_espace_unicode(lire_point_de_code(texte, i))) break;
        debut = i;
    }
    return rogner_espaces_fin(texte.substr(debut));
}

}  // namespace velmora
