#include "commun/texte.hpp"

#include <gtest/gtest.h>

#include <vector>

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

// Bien formé selon les plages du standard Unicode (table 3-7), séquence par séquence.
bool utf8_reference(const std::string& s) {
    const auto o = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = o(i);
        std::size_t n = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c <= 0x7F)
            n = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c == 0xE0)
            n = 3, lo = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            n = 3;
        else if (c == 0xED)
            n = 3, hi = 0x9F;
        else if (c == 0xF0)
            n = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            n = 4;
        else if (c == 0xF4)
            n = 4, hi = 0x8F;
        else
            return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned b = o(i + k);
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += n;
    }
    return true;
}

TEST(Texte, Utf8ValidePourToutesLesTetes) {
    // Chaque octet de tête, suivi de deux octets choisis autour de chaque borne.
    const unsigned char suites[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                    0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
    for (int c = 0; c < 256; ++c) {
        for (const unsigned char a : suites) {
            for (const unsigned char b : suites) {
                for (const unsigned char d : {0x80, 0x41}) {
                    for (std::size_t n = 1; n <= 4; ++n) {
                        const std::string s =
                            std::string{static_cast<char>(c), static_cast<char>(a),
                                        static_cast<char>(b), static_cast<char>(d)}
                                .substr(0, n);
                        ASSERT_EQ(est_utf8_valide(s), utf8_reference(s)) << c << " " << n;
                        const std::string r = utf8_avec_remplacement(s);
                        ASSERT_TRUE(utf8_reference(r)) << c << " " << n;
                        if (utf8_reference(s)) {
                            ASSERT_EQ(r, s);
                        }
                    }
                }
            }
        }
    }
}

TEST(Texte, PointsDeCodeEcritsPuisRelus) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string s;
        ajouter_utf8(s, c);
        ASSERT_TRUE(est_utf8_valide(s)) << static_cast<std::uint32_t>(c);
        std::size_t pos = 0;
        ASSERT_EQ(lire_point_de_code(s, pos), c);
        ASSERT_EQ(pos, s.size());
    }
    // Une demi-paire isolée s'écrit en WTF-8, que l'UTF-8 refuse.
    std::string wtf8;
    ajouter_utf8(wtf8, 0xD800);
    EXPECT_EQ(wtf8, "\xED\xA0\x80");
}

TEST(Texte, PointDeCodeInvalideSansLireAuDela) {
    struct Cas {
        std::string octets;
        std::vector<char32_t> points;
    };
    const Cas cas[] = {
        {"\xE2\x80", {0xFFFD, 0xFFFD}},   {"a\xF0\x9F\x98", {'a', 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xFF\xC3\xA9", {0xFFFD, U'é'}}, {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},
    };
    for (const auto& c : cas) {
        // Copie exacte sur le tas : ASan voit toute lecture au-delà.
        const std::vector<char> tas(c.octets.begin(), c.octets.end());
        const std::string_view texte(tas.data(), tas.size());
        std::vector<char32_t> lus;
        for (std::size_t pos = 0; pos < texte.size();)
            lus.push_back(lire_point_de_code(texte, pos));
        EXPECT_EQ(lus, c.points) << c.octets;
    }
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
