// Chaînes du système et petits outils UTF-8 communs à tous les modules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Chaîne telle que le système la donne, sans conversion : les octets bruts sur POSIX,
// l'UTF-16 de Windows en WTF-8 (une demi-paire de substitution isolée reste telle quelle).
struct ChaineSysteme {
    std::string octets;
    friend bool operator==(const ChaineSysteme&, const ChaineSysteme&) = default;
};

inline ChaineSysteme depuis_utf8(std::string_view texte) {
    return {std::string(texte)};
}

// Vrai si les octets forment de l'UTF-8 valide (sans demi-paire de substitution).
bool est_utf8_valide(std::string_view octets);

// Le texte si la chaîne système est de l'Unicode valide, rien sinon.
std::optional<std::string> en_texte(const ChaineSysteme& chaine);

// Décode en remplaçant chaque séquence invalide par U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);

// Propriété White_Space d'Unicode.
bool est_espace_unicode(char32_t c);

// Retire les espaces Unicode au début et à la fin (texte UTF-8 valide attendu).
std::string_view rogner_espaces(std::string_view texte);
std::string_view rogner_espaces_fin(std::string_view texte);

// Décode un point de code UTF-8 valide à partir de `pos` ; avance `pos`. Une séquence invalide
// donne U+FFFD et n'avance que d'un octet : rien n'est lu au-delà du texte.
char32_t lire_point_de_code(std::string_view texte, std::size_t& pos);

// Ajoute `c` en UTF-8 ; une demi-paire de substitution isolée s'écrit comme les autres (WTF-8).
void ajouter_utf8(std::string& sortie, char32_t c);

}  // namespace velmora
