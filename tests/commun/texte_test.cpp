#include "commun/texte.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Texte, Utf8Valide) {
    struct Cas {
        std::string octets;
        bool valide;
    };
    const Cas cas[] = {
        {"", true},
        {"Clé ’ · é", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xED\xA0\x80", false},  // demi-paire de substitution (WTF-8)
        {"\xC0\xAF", false},      // forme trop longue
        {"\xE2\x80", false},      // séquence tronquée
        {"\xFF", false},
        {"\xF4\x90\x80\x80", false},  // au-delà de U+10FFFF
    };
    for (const auto& c : cas) EXPECT_EQ(est_utf8_valide(c.octets), c.valide) << c.octets;
}

TEST(Texte, RemplacementParFffd) {
    EXPECT_EQ(utf8_avec_remplacement("a\xFF"
                                     "b"),
              "a\xEF\xBF\xBD"
              "b");
    // Un préfixe valide tronqué ne donne qu'un seul U+FFFD.
    EXPECT_EQ(utf8_avec_remplacement("\xE2\x80x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf8_avec_remplacement("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8_avec_remplacement("l’image"), "l’image");
}

TEST(Texte, EspacesUnicode) {
    EXPECT_EQ(rogner_espaces(" \t\u00A0chemin\u3000\n"), "chemin");
    EXPECT_EQ(rogner_espaces("   "), "");
    EXPECT_EQ(rogner_espaces_fin(" a b \u2029"), " a b");
    EXPECT_FALSE(est_espace_unicode(U'\u200B'));  // espace sans chasse : pas White_Space
    EXPECT_TRUE(est_espace_unicode(U'\u0085'));
}

TEST(Texte, ChaineSystemeNonUnicode) {
    EXPECT_FALSE(en_texte(ChaineSysteme{"\xED\xB0\x80"}).has_value());
    EXPECT_EQ(en_texte(depuis_utf8("é")).value(), "é");
}

}  // namespace
}  // namespace velmora
