#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commun/json.hpp"

namespace velmora::json {
namespace {

TEST(JsonEcriture, Echappements) {
    struct Cas {
        std::string texte;
        std::string json;
    };
    const Cas cas[] = {
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"/", R"("/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x0b\x1b", R"("\u000b\u001b")"},
        {"\x7f", "\"\x7f\""},
        {"Écriture de l’image", "\"Écriture de l’image\""},
    };
    for (const auto& c : cas) {
        std::string sortie;
        ecrire_chaine(sortie, c.texte);
        EXPECT_EQ(sortie, c.json);
    }
}

TEST(JsonEcriture, Flottants32) {
    struct Cas {
        float valeur;
        std::string json;
    };
    const Cas cas[] = {
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.25f, "0.25"},
        {0.1f, "0.1"},
        {1.0f / 3, "0.33333334"},
        {-2.5f, "-2.5"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {1e-6f, "0.000001"},
        {123456.7f, "123456.7"},
        {16777216.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {3.4028235e38f, "3.4028235e38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& c : cas) {
        std::string sortie;
        ecrire_f32(sortie, c.valeur);
        EXPECT_EQ(sortie, c.json) << c.valeur;
    }
}

TEST(JsonEcriture, Flottants64DesDescriptions) {
    struct Cas {
        double valeur;
        std::string texte;
    };
    const Cas cas[] = {
        {1.5, "1.5"},
        {512.0, "512.0"},
        {-0.0, "-0.0"},
        // Chiffres décimaux sans exposant, quelle que soit la grandeur.
        {1e300, "1" + std::string(300, '0') + ".0"},
        {-1e300, "-1" + std::string(300, '0') + ".0"},
        {1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
        {1e16, "10000000000000000.0"},
        {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1.25e-10, "0.000000000125"},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {18446744073709551616.0, "18446744073709552000.0"},
        {-9223372036854775809.0, "-9223372036854776000.0"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cas) EXPECT_EQ(texte_f64(c.valeur), c.texte);
}

TEST(JsonEcriture, ObjetsCompactsDansLOrdre) {
    Ecrivain e;
    e.debut_objet();
    e.cle("z");
    e.entier(18446744073709551615u);
    e.cle("a");
    e.debut_objet();
    e.cle("x");
    e.chaine("l’\"\n");
    e.cle("y");
    e.nul();
    e.fin_objet();
    e.cle("m");
    e.f32(0.5f);
    e.fin_objet();
    EXPECT_EQ(e.texte(), R"({"z":18446744073709551615,"a":{"x":"l’\"\n","y":null},"m":0.5})");
}

TEST(JsonEcriture, ChaineInvalideRemplacee) {
    Ecrivain e;
    e.chaine(
        "a\xff"
        "b");
    EXPECT_EQ(e.texte(),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

}  // namespace
}  // namespace velmora::json
