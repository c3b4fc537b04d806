#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "commun/json.hpp"

namespace velmora::json {
namespace {

struct T {
    std::uint32_t a = 0;
    std::optional<std::string> b;
    std::uint64_t c = 0;
};
constexpr Champ champs_t[] = {{"a", true}, {"b", false}, {"c", true}};

bool lire_t(Lecteur& l, T& t) {
    return l.structure("struct T", champs_t, [&](std::size_t i) {
        if (i == 0) return l.u32(t.a);
        if (i == 1) return l.option_chaine(t.b);
        return l.u64(t.c);
    });
}

// Message de la faute, ou "" quand le texte se lit.
std::string faute_t(std::string_view texte, T* sortie = nullptr) {
    Lecteur l(texte);
    T t;
    if (!lire_t(l, t) || !l.fin()) return l.message();
    if (sortie) *sortie = t;
    return "";
}

std::string faute_u32(std::string_view texte, std::vector<std::uint32_t>* sortie = nullptr) {
    Lecteur l(texte);
    std::vector<std::uint32_t> v;
    const bool ok = l.sequence("a sequence", [&] {
        std::uint32_t x = 0;
        if (!l.u32(x)) return false;
        v.push_back(x);
        return true;
    }) && l.fin();
    if (!ok) return l.message();
    if (sortie) *sortie = v;
    return "";
}

std::string faute_chaines(std::string_view texte, std::vector<std::string>* sortie = nullptr) {
    Lecteur l(texte);
    std::vector<std::string> v;
    const bool ok = l.sequence("a sequence", [&] {
        std::string s;
        if (!l.chaine(s)) return false;
        v.push_back(s);
        return true;
    }) && l.fin();
    if (!ok) return l.message();
    if (sortie) *sortie = v;
    return "";
}

struct Cas {
    std::string texte;
    std::string message;  // vide : le texte se lit
};

TEST(JsonLecture, SyntaxeEtNombres) {
    const Cas cas[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[,1]", "expected value at line 1 column 2"},
        {"[x]", "expected value at line 1 column 2"},
        {"[01]", "invalid number at line 1 column 3"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"[1.", "EOF while parsing a value at line 1 column 3"},
        {"[-]", "invalid number at line 1 column 3"},
        {"[-", "EOF while parsing a value at line 1 column 2"},
        {"[1e]", "invalid number at line 1 column 4"},
        {"[1e+", "EOF while parsing a value at line 1 column 4"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"[1e99999999999]", "number out of range at line 1 column 13"},
        {"[1e-99999999999]",
         "invalid type: floating point `0.0`, expected u32 at line 1 column 15"},
        {"[1.5]", "invalid type: floating point `1.5`, expected u32 at line 1 column 4"},
        {"[1e5]", "invalid type: floating point `100000.0`, expected u32 at line 1 column 4"},
        {"[512.0]", "invalid type: floating point `512.0`, expected u32 at line 1 column 6"},
        {"[1e300]", "invalid type: floating point `1" + std::string(300, '0') +
                        ".0`, expected u32 at line 1 column 6"},
        {"[-0]", "invalid type: floating point `-0`, expected u32 at line 1 column 3"},
        {"[1,\n -0 ]", "invalid type: floating point `-0`, expected u32 at line 2 column 3"},
        {"[-0.0]", "invalid type: floating point `-0.0`, expected u32 at line 1 column 5"},
        {"[-0e0]", "invalid type: floating point `-0.0`, expected u32 at line 1 column 5"},
        {"[-5]", "invalid value: integer `-5`, expected u32 at line 1 column 3"},
        {"[4294967296]", "invalid value: integer `4294967296`, expected u32 at line 1 column 11"},
        {"[18446744073709551616]",
         "invalid type: floating point `18446744073709552000.0`, expected u32 at line 1 column 21"},
        {"[-9223372036854775809]",
         "invalid type: floating point `-9223372036854776000.0`, expected u32 at line 1 column 21"},
        {"[tru]", "expected ident at line 1 column 5"},
        {"[nul", "EOF while parsing a value at line 1 column 4"},
        {"[true]", "invalid type: boolean `true`, expected u32 at line 1 column 5"},
        {"[false]", "invalid type: boolean `false`, expected u32 at line 1 column 6"},
        {"[null]", "invalid type: null, expected u32 at line 1 column 5"},
        {"[\"a\"]", "invalid type: string \"a\", expected u32 at line 1 column 4"},
        // Un tableau ou un objet est vu sur son premier caractère, sans le lire : la faute se
        // place sur le caractère lu avant lui, ou sur lui quand il ouvre sa ligne.
        {"[[]]", "invalid type: sequence, expected u32 at line 1 column 1"},
        {"[{}]", "invalid type: map, expected u32 at line 1 column 1"},
        {"[1, {}]", "invalid type: map, expected u32 at line 1 column 4"},
        {"[1,\n{}]", "invalid type: map, expected u32 at line 2 column 1"},
        {"[1,\n  []]", "invalid type: sequence, expected u32 at line 2 column 2"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
        {"\n  {}", "invalid type: map, expected a sequence at line 2 column 2"},
        {"\n{}", "invalid type: map, expected a sequence at line 2 column 1"},
        {"null", "invalid type: null, expected a sequence at line 1 column 4"},
        {"[1]x", "trailing characters at line 1 column 4"},
        {"[1]\n\n  x", "trailing characters at line 3 column 3"},
        {"[\n1,\n\"x\"]", "invalid type: string \"x\", expected u32 at line 3 column 3"},
        {"[\n", "EOF while parsing a list at line 2 column 0"},
        {" \t\r\n[4294967295, 0, 0]\n\t ", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(faute_u32(c.texte), c.message) << c.texte;

    std::vector<std::uint32_t> v;
    ASSERT_EQ(faute_u32("[4294967295,0,7]", &v), "");
    EXPECT_EQ(v, (std::vector<std::uint32_t>{4294967295u, 0, 7}));
}

TEST(JsonLecture, Chaines) {
    const Cas cas[] = {
        {"[\"a\nb\"]",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"[\"a\tb\"]",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
        {"[\"ab", "EOF while parsing a string at line 1 column 4"},
        {"[\"ab\\", "EOF while parsing a string at line 1 column 5"},
        {"[\"\\x\"]", "invalid escape at line 1 column 4"},
        {"[\"\\u12\"]", "invalid escape at line 1 column 7"},
        {"[\"\\u12", "EOF while parsing a string at line 1 column 6"},
        {"[\"\\uDC00\"]", "lone leading surrogate in hex escape at line 1 column 8"},
        {"[\"\\uD800\"]", "unexpected end of hex escape at line 1 column 9"},
        {"[\"\\uD800\\n\"]", "unexpected end of hex escape at line 1 column 10"},
        {"[\"\\uD800\\u0041\"]", "lone leading surrogate in hex escape at line 1 column 14"},
        {"[\"\xff\"]", "invalid unicode code point at line 1 column 4"},
        {"[\"a\",1]", "invalid type: integer `1`, expected a string at line 1 column 6"},
        {"[\"a\" \"b\"]", "expected `,` or `]` at line 1 column 6"},
    };
    for (const auto& c : cas) EXPECT_EQ(faute_chaines(c.texte), c.message) << c.texte;

    std::vector<std::string> v;
    ASSERT_EQ(faute_chaines(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u2019", "\uD83D\uDE00", "é’"])", &v),
              "");
    EXPECT_EQ(v, (std::vector<std::string>{"\"\\/\b\f\n\r\t", "é’", "\xF0\x9F\x98\x80", "é’"}));
}

TEST(JsonLecture, ChainesLonguesAChaqueDecalage) {
    for (std::size_t k = 0; k < 24; ++k) {
        const std::string a(k, 'a');
        const std::string col = std::to_string(k + 3);
        EXPECT_EQ(faute_chaines("[\"" + a + "\x01" + a + "\"]"),
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                  "column " +
                      col);
        EXPECT_EQ(faute_chaines("[\"" + a + "\\q" + a + "\"]"),
                  "invalid escape at line 1 column " + std::to_string(k + 4));
        EXPECT_EQ(faute_chaines("[\"" + a + "\xC3" + a + "\"]"),
                  "invalid unicode code point at line 1 column " + std::to_string(2 * k + 4));
        std::vector<std::string> v;
        ASSERT_EQ(faute_chaines("[\"" + a + "é\\\"" + a + "\"]", &v), "");
        EXPECT_EQ(v[0], a + "é\"" + a);
        EXPECT_EQ(faute_chaines("[\"" + a),
                  "EOF while parsing a string at line 1 column " + std::to_string(k + 2));
    }
}

TEST(JsonLecture, TypeTrouveEchappeCommeRust) {
    EXPECT_EQ(faute_u32(R"(["a\"b\\c\nd\u0000e\u007f\u00a0f’"])"),
              "invalid type: string \"a\\\"b\\\\c\\nd\\0e\\u{7f}\\u{a0}f’\", expected u32 at "
              "line 1 column 36");
}

TEST(JsonLecture, Objets) {
    const Cas cas[] = {
        {R"({"a":1,"c":2})", ""},
        {R"( { "c" : 2 , "a" : 1 , "b" : null } )", ""},
        {R"({"a":1})", "missing field `c` at line 1 column 7"},
        {"{\n\"c\":1\n}", "missing field `a` at line 3 column 1"},
        {R"({"a":1,"a":2,"c":3})", "duplicate field `a` at line 1 column 10"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1 "c":2})", "expected `,` or `}` at line 1 column 8"},
        {R"({1:1})", "key must be a string at line 1 column 2"},
        {R"({)", "EOF while parsing an object at line 1 column 1"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
        {R"({"a":1,"b":5,"c":1})",
         "invalid type: integer `5`, expected a string at line 1 column 12"},
        {R"({"a":1,"b":nul})", "expected ident at line 1 column 15"},
        {R"("x")", "invalid type: string \"x\", expected struct T at line 1 column 3"},
        {R"(7)", "invalid type: integer `7`, expected struct T at line 1 column 1"},
        {R"({"a":1,"c":2} {})", "trailing characters at line 1 column 15"},
        // Forme tableau, dans l'ordre de déclaration.
        {R"([1,null,2])", ""},
        {R"([1,"b",2])", ""},
        {R"([1,null])", "invalid length 2, expected struct T with 3 elements at line 1 column 8"},
        {R"([])", "invalid length 0, expected struct T with 3 elements at line 1 column 2"},
        {R"([1,null,2,3])", "trailing characters at line 1 column 11"},
        {R"([1,null,2,])", "trailing comma at line 1 column 11"},
        {R"([1,null,2)", "EOF while parsing a list at line 1 column 9"},
    };
    for (const auto& c : cas) EXPECT_EQ(faute_t(c.texte), c.message) << c.texte;

    T t;
    ASSERT_EQ(faute_t(R"({"c":18446744073709551615,"b":"\u00e9","a":4294967295})", &t), "");
    EXPECT_EQ(t.a, 4294967295u);
    EXPECT_EQ(t.b, "é");
    EXPECT_EQ(t.c, 18446744073709551615u);
}

TEST(JsonLecture, ClesInconnuesSautees) {
    const Cas cas[] = {
        {R"({"x":[1,{"y":[true,false,null,"s\n\u12ab",-1.5e3,0,{}]}],"a":1,"c":2,"z":{}})", ""},
        // Une chaîne sautée n'est pas contrôlée : ni l'UTF-8, ni les demi-paires.
        {"{\"x\":\"\xff\\uDC00\",\"a\":1,\"c\":2}", ""},
        {R"({"x":[1,]})", "expected value at line 1 column 9"},
        {R"({"x":[,]})", "expected value at line 1 column 7"},
        {R"({"x":{"y":1,}})", "key must be a string at line 1 column 13"},
        {R"({"x":{,}})", "key must be a string at line 1 column 7"},
        {R"({"x":{"y" 1}})", "expected `:` at line 1 column 11"},
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {R"({"x":{"y":1 "z":2}})", "expected `,` or `}` at line 1 column 13"},
        {R"({"x":tx})", "expected ident at line 1 column 7"},
        {R"({"x":-})", "invalid number at line 1 column 7"},
        {R"({"x":1.})", "invalid number at line 1 column 8"},
        {R"({"x":01})", "invalid number at line 1 column 7"},
        {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
        {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
        {R"({"x":{)", "EOF while parsing an object at line 1 column 6"},
        {R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
        {R"({"x":)", "EOF while parsing a value at line 1 column 5"},
        {R"({"x":})", "expected value at line 1 column 6"},
    };
    for (const auto& c : cas) EXPECT_EQ(faute_t(c.texte), c.message) << c.texte;
}

// Tableaux imbriqués lus jusqu'au fond, par récursion comme le ferait un enregistrement.
bool lire_imbrique(Lecteur& l) {
    return l.sequence("a sequence", [&] { return lire_imbrique(l); });
}

std::string faute_imbrique(std::string_view texte) {
    Lecteur l(texte);
    return lire_imbrique(l) && l.fin() ? "" : l.message();
}

TEST(JsonLecture, LimiteDeProfondeur) {
    // Ce qui est lu : 127 niveaux passent, le 128e est refusé.
    const auto crochets = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_EQ(faute_imbrique(crochets(127)), "");
    EXPECT_EQ(faute_imbrique(crochets(128)), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(faute_imbrique(std::string(200000, '[')),
              "recursion limit exceeded at line 1 column 128");
    // Les niveaux rendus à la fermeture : des voisins de 127 niveaux passent.
    std::string voisins = "[";
    voisins += crochets(126);
    voisins += ',';
    voisins += crochets(126);
    voisins += ']';
    EXPECT_EQ(faute_imbrique(voisins), "");
    std::string profond_lu = R"({"a":1,"c":2,"b":)";
    for (int i = 0; i < 200; ++i) profond_lu += '[';
    EXPECT_EQ(faute_t(profond_lu), "invalid type: sequence, expected a string at line 1 column 17");
}

TEST(JsonLecture, CleInconnueSauteeQuelleQueSoitSaProfondeur) {
    const auto imbrique = [](std::size_t n) {
        return R"({"x":)" + std::string(n, '[') + std::string(n, ']') + R"(,"a":1,"c":2})";
    };
    for (const std::size_t n : {126u, 127u, 128u, 1000u, 200000u}) {
        EXPECT_EQ(faute_t(imbrique(n)), "") << n;
    }
    // Sauter une valeur ne prend rien à la borne de ce qui est lu ensuite.
    EXPECT_EQ(faute_t(R"({"x":)" + std::string(126, '[') + std::string(126, ']') + R"(,"y":)" +
                      std::string(126, '[') + std::string(126, ']') + R"(,"a":1,"c":2})"),
              "");
    std::string objets = R"({"x":)";
    for (int i = 0; i < 100000; ++i) objets += R"({"y":[)";
    std::string fermeture;
    for (int i = 0; i < 100000; ++i) fermeture += "]}";
    EXPECT_EQ(faute_t(objets + fermeture + R"(,"a":1,"c":2})"), "");
    // Les fautes de syntaxe du fond restent trouvées, à leur place.
    EXPECT_EQ(faute_t(objets), "EOF while parsing a list at line 1 column 600005");
    EXPECT_EQ(faute_t(objets + "1}"), "expected `,` or `]` at line 1 column 600007");
    EXPECT_EQ(faute_t(R"({"x":)" + std::string(200000, '{')),
              "key must be a string at line 1 column 7");
}

TEST(JsonLecture, F32AuPlusProche) {
    struct CasF {
        std::string texte;
        float valeur;
    };
    const CasF cas[] = {
        {"1", 1.0f},
        {"0.1", 0.1f},
        {"-0.0", -0.0f},
        {"16777217", 16777216.0f},
        {"1e-50", 0.0f},
        {"3.4028235e38", 3.4028235e38f},
        {"18446744073709551615", 1.8446744e19f},
        {"0.333333343267", 1.0f / 3},
    };
    for (const auto& c : cas) {
        Lecteur l(c.texte);
        float f = 0;
        ASSERT_TRUE(l.f32(f) && l.fin()) << c.texte << " : " << l.message();
        EXPECT_EQ(std::memcmp(&f, &c.valeur, sizeof f), 0) << c.texte;
    }
    // Au-delà des flottants 32 bits : l'infini du bon signe, le plus proche.
    const CasF infinis[] = {
        {"1e39", std::numeric_limits<float>::infinity()},
        {"-1e39", -std::numeric_limits<float>::infinity()},
        {"3.4028236e38", std::numeric_limits<float>::infinity()},
        {"3.5e38", std::numeric_limits<float>::infinity()},
        {"1000000000000000000000000000000000000000", std::numeric_limits<float>::infinity()},
        {"-1.7e308", -std::numeric_limits<float>::infinity()},
        {"3.40282346e38", 3.4028235e38f},
        {"-1e-50", -0.0f},
    };
    for (const auto& c : infinis) {
        Lecteur l(c.texte);
        float f = 0;
        ASSERT_TRUE(l.f32(f) && l.fin()) << c.texte << " : " << l.message();
        EXPECT_EQ(std::memcmp(&f, &c.valeur, sizeof f), 0) << c.texte;
    }
    // Au-delà des flottants 64 bits, le nombre lui-même est hors de portée.
    for (const char* trop : {"1e309", "-1e400", "1e99999999999"}) {
        Lecteur l(trop);
        float f = 0;
        EXPECT_FALSE(l.f32(f));
        EXPECT_EQ(l.message().rfind("number out of range at line 1 column ", 0), 0u) << trop;
    }
    Lecteur l(R"("x")");
    float f = 0;
    EXPECT_FALSE(l.f32(f));
    EXPECT_EQ(l.message(), "invalid type: string \"x\", expected f32 at line 1 column 3");
}

TEST(JsonLecture, F32EcritPuisRelu) {
    std::mt19937 alea(12345);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t bits = alea();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        std::string texte;
        ecrire_f32(texte, f);
        Lecteur l(texte);
        float relu = 0;
        ASSERT_TRUE(l.f32(relu) && l.fin()) << texte;
        ASSERT_EQ(std::memcmp(&f, &relu, sizeof f), 0) << texte;
    }
}

}  // namespace
}  // namespace velmora::json
