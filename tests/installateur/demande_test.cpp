#include "installateur/demande.hpp"

#include <gtest/gtest.h>

#include <random>

namespace velmora::installateur {
namespace {

Demande exemple() {
    Demande d;
    d.chemin = depuis_utf8("C:\\Users\\Zoé\\velmora-amd64.img.gz");
    d.disque = {"PhysicalDrive2", "SanDisk \"Ultra\"", 32017047552u, 512,
                "\\\\?\\usbstor#disk&ven_sandisk:0401"};
    d.confirmation = "PhysicalDrive2";
    d.adresse = *lire_adresse("127.0.0.1:50123");
    d.nonce = "0123456789abcdefABCDEF-_01234567";
    return d;
}

const char* const json_exemple =
    R"({"chemin":"C:\\Users\\Zoé\\velmora-amd64.img.gz","disque":{"identifiant":"PhysicalDrive2",)"
    R"("modele":"SanDisk \"Ultra\"","octets":32017047552,"secteur":512,)"
    R"("empreinte":"\\\\?\\usbstor#disk&ven_sandisk:0401"},"confirmation":"PhysicalDrive2",)"
    R"("adresse":"127.0.0.1:50123","nonce":"0123456789abcdefABCDEF-_01234567"})";

void attendre_egales(const Demande& a, const Demande& b) {
    EXPECT_EQ(a.chemin, b.chemin);
    EXPECT_EQ(a.disque, b.disque);
    EXPECT_EQ(a.confirmation, b.confirmation);
    EXPECT_EQ(a.adresse, b.adresse);
    EXPECT_EQ(a.nonce, b.nonce);
}

TEST(Demande, EcritureCompacteDansLOrdre) {
    const auto json = ecrire_demande(exemple());
    ASSERT_TRUE(json) << json.message();
    EXPECT_EQ(*json, json_exemple);
    const auto lue = lire_demande(*json);
    ASSERT_TRUE(lue) << lue.message();
    attendre_egales(*lue, exemple());

    Demande v6 = exemple();
    v6.adresse = *lire_adresse("[::1]:5000");
    const auto j6 = ecrire_demande(v6);
    ASSERT_TRUE(j6);
    EXPECT_NE(j6->find(R"("adresse":"[::1]:5000")"), std::string::npos);
}

TEST(Demande, CheminNonUnicodeRefuse) {
    Demande d = exemple();
    d.chemin.octets = "C:\\\xED\xA0\x80.img.gz";  // demi-paire isolée (WTF-8)
    const auto json = ecrire_demande(d);
    ASSERT_FALSE(json);
    EXPECT_EQ(json.message(), "path contains invalid UTF-8 characters");
    const auto texte = encoder_demande(d);
    ASSERT_FALSE(texte);
    EXPECT_EQ(texte.message(), "path contains invalid UTF-8 characters");
}

TEST(Demande, FautesDeLecture) {
    const std::string disque =
        R"({"identifiant":"PhysicalDrive2","modele":"m","octets":1,"secteur":512,"empreinte":"e"})";
    const auto demande = [&](std::string adresse, std::string d = "") {
        return R"({"chemin":"c","disque":)" + (d.empty() ? disque : d) +
               R"(,"confirmation":"x","adresse":)" + adresse + R"(,"nonce":"n"})";
    };
    struct Cas {
        std::string texte;
        std::string message;
    };
    const Cas cas[] = {
        {demande(R"("127.0.0.1:1")"), ""},
        {demande(R"("[fe80::1%2]:65535")"), ""},
        {demande(R"("127.0.0.1")"), "invalid socket address syntax at line 1 column 150"},
        {demande("5"), "invalid type: integer `5`, expected socket address at line 1 column 140"},
        {demande(
             R"("127.0.0.1:1")",
             R"({"identifiant":"P","modele":"m","octets":1,"secteur":4294967296,"empreinte":"e"})"),
         "invalid value: integer `4294967296`, expected u32 at line 1 column 86"},
        {demande(R"("127.0.0.1:1")",
                 R"({"identifiant":"P","modele":"m","octets":1,"secteur":512.0,"empreinte":"e"})"),
         "invalid type: floating point `512.0`, expected u32 at line 1 column 81"},
        {demande(R"("127.0.0.1:1")", R"(["P","m",1,4294967295,"e"])"), ""},
        {demande(R"("127.0.0.1:1")", R"(["P","m",1,512])"),
         "invalid length 4, expected struct Disque with 5 elements at line 1 column 38"},
        {demande(R"("127.0.0.1:1")", R"("P")"),
         "invalid type: string \"P\", expected struct Disque at line 1 column 26"},
        {demande(R"("127.0.0.1:1")",
                 R"({"identifiant":"P","modele":"m","octets":1,"secteur":-0,"empreinte":"e"})"),
         "invalid type: floating point `-0`, expected u32 at line 1 column 78"},
        {demande(R"("127.0.0.1:1")",
                 R"({"identifiant":"P","modele":"m","octets":-0,"secteur":512,"empreinte":"e"})"),
         "invalid type: floating point `-0`, expected u64 at line 1 column 66"},
        {demande(R"("127.0.0.1:1")",
                 R"({"identifiant":"P","modele":"m","octets":18446744073709551616,"secteur":512,)"
                 R"("empreinte":"e"})"),
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 84"},
        {demande("[]"), "invalid type: sequence, expected socket address at line 1 column 139"},
        {demande(R"("127.0.0.1:1")", "[]"),
         "invalid length 0, expected struct Disque with 5 elements at line 1 column 25"},
        {R"({"chemin":{}})", "invalid type: map, expected path string at line 1 column 10"},
        {R"({"chemin":"c","confirmation":[]})",
         "invalid type: sequence, expected a string at line 1 column 29"},
        {R"({"chemin":"c","disque":true})",
         "invalid type: boolean `true`, expected struct Disque at line 1 column 27"},
        {R"({"chemin":5})", "invalid type: integer `5`, expected path string at line 1 column 11"},
        {R"({"chemin":"c","nonce":"n"})", "missing field `disque` at line 1 column 26"},
        {R"(["c"])",
         "invalid length 1, expected struct Demande with 5 elements at line 1 column 5"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cas) {
        const auto r = lire_demande(c.texte);
        EXPECT_EQ(r ? "" : r.message(), c.message) << c.texte;
    }
}

TEST(Evenement, FormesEcrites) {
    struct Cas {
        Evenement evenement;
        std::string json;
    };
    const Cas cas[] = {
        {Progression{"Écriture de l’image", 0.25f},
         R"({"Progression":{"libelle":"Écriture de l’image","fraction":0.25,"octets":0}})"},
        {Progression{"x", 1.0f}, R"({"Progression":{"libelle":"x","fraction":1.0,"octets":0}})"},
        {Progression{"x", 1e-7f}, R"({"Progression":{"libelle":"x","fraction":1e-7,"octets":0}})"},
        {Progression{"x", std::numeric_limits<float>::quiet_NaN()},
         R"({"Progression":{"libelle":"x","fraction":null,"octets":0}})"},
        {Termine{}, R"("Termine")"},
        {Refuse{"La confirmation ou l’identité de la clé est invalide."},
         R"({"Refuse":"La confirmation ou l’identité de la clé est invalide."})"},
        {Refuse{"a \"b\"\nc\\"}, R"({"Refuse":"a \"b\"\nc\\"})"},
    };
    for (const auto& c : cas) {
        const std::string json = ecrire_evenement(c.evenement);
        EXPECT_EQ(json, c.json);
        EXPECT_EQ(json.find('\n'), std::string::npos);
    }
}

TEST(Evenement, Lecture) {
    struct Cas {
        std::string texte;
        std::string reecrit;  // vide : refusé avec `message`
        std::string message;
    };
    const Cas cas[] = {
        {R"({"Progression":{"libelle":"x","fraction":1}})",
         R"({"Progression":{"libelle":"x","fraction":1.0,"octets":0}})", ""},
        {R"( {"Progression" : {"fraction":0.5,"autre":[1],"libelle":"é"}} )",
         R"({"Progression":{"libelle":"é","fraction":0.5,"octets":0}})", ""},
        {R"({"Progression":["x",0.1,0]})",
         R"({"Progression":{"libelle":"x","fraction":0.1,"octets":0}})", ""},
        // Les octets de l'étape, sous les deux formes.
        {R"({"Progression":{"libelle":"x","fraction":0.5,"octets":1073741824}})",
         R"({"Progression":{"libelle":"x","fraction":0.5,"octets":1073741824}})", ""},
        {R"({"Progression":["x",0.5,7]})",
         R"({"Progression":{"libelle":"x","fraction":0.5,"octets":7}})", ""},
        {R"("Termine")", R"("Termine")", ""},
        {R"({"Termine":null})", R"("Termine")", ""},
        {R"({"Refuse":"m\n"})", R"({"Refuse":"m\n"})", ""},
        // Au-delà des flottants 32 bits : l'infini, réécrit null.
        {R"({"Progression":{"libelle":"x","fraction":1e39}})",
         R"({"Progression":{"libelle":"x","fraction":null,"octets":0}})", ""},
        {R"({"Progression":{"libelle":"x","fraction":-1e39}})",
         R"({"Progression":{"libelle":"x","fraction":null,"octets":0}})", ""},
        {R"({"Progression":{"libelle":"x","fraction":3.4028236e38}})",
         R"({"Progression":{"libelle":"x","fraction":null,"octets":0}})", ""},
        {R"({"Progression":{"libelle":"x","fraction":3.4028235e38}})",
         R"({"Progression":{"libelle":"x","fraction":3.4028235e38,"octets":0}})", ""},
        {R"({"Progression":{"libelle":"x","fraction":-0}})",
         R"({"Progression":{"libelle":"x","fraction":-0.0,"octets":0}})", ""},
        {R"({"Progression":{"libelle":"x","fraction":1e400,"octets":0}})", "",
         "number out of range at line 1 column 46"},
        // Valeurs d'une autre sorte vues sur leur premier caractère.
        {R"({"Refuse":{}})", "", "invalid type: map, expected a string at line 1 column 10"},
        {R"({"Refuse": []})", "", "invalid type: sequence, expected a string at line 1 column 11"},
        {R"({"Termine":[]})", "", "invalid type: sequence, expected unit at line 1 column 11"},
        {R"({"Progression":{"libelle":{},"fraction":1}})", "",
         "invalid type: map, expected a string at line 1 column 26"},
        {R"({"Progression":{"libelle":"x","fraction":[],"octets":0}})", "",
         "invalid type: sequence, expected f32 at line 1 column 41"},
        {R"({"Progression":{"libelle":"x","fraction":true,"octets":0}})", "",
         "invalid type: boolean `true`, expected f32 at line 1 column 45"},
        {R"({"Progression":"x"})", "",
         "invalid type: string \"x\", expected struct variant Evenement::Progression at line 1 "
         "column 18"},
        {R"({"Refuse":true})", "",
         "invalid type: boolean `true`, expected a string at line 1 column 14"},
        {R"({{}:1})", "", "invalid type: map, expected variant identifier at line 1 column 1"},
        {R"({"Autre":1})", "",
         "unknown variant `Autre`, expected one of `Progression`, `Termine`, `Refuse` at line 1 "
         "column 8"},
        {R"("Autre")", "",
         "unknown variant `Autre`, expected one of `Progression`, `Termine`, `Refuse` at line 1 "
         "column 7"},
        {R"("Refuse")", "", "invalid type: unit variant, expected newtype variant"},
        {R"("Progression")", "", "invalid type: unit variant, expected struct variant"},
        {R"({"Progression":{"libelle":"x"}})", "", "missing field `fraction` at line 1 column 30"},
        // La forme de tableau compte tous les champs, comme pour les autres enregistrements.
        {R"({"Progression":["x",0.1]})", "",
         "invalid length 2, expected struct variant Evenement::Progression with 3 elements at "
         "line 1 column 24"},
        {R"({"Progression":["x"]})", "",
         "invalid length 1, expected struct variant Evenement::Progression with 3 elements at "
         "line 1 column 20"},
        {R"({"Progression":{"libelle":"x","fraction":"0.5","octets":0}})", "",
         "invalid type: string \"0.5\", expected f32 at line 1 column 46"},
        {R"({"Progression":{"libelle":"x","fraction":null}})", "",
         "invalid type: null, expected f32 at line 1 column 45"},
        {R"({"Progression":5})", "",
         "invalid type: integer `5`, expected struct variant Evenement::Progression at line 1 "
         "column 16"},
        {R"({"Termine":1})", "", "invalid type: integer `1`, expected unit at line 1 column 12"},
        {R"({"Refuse":null})", "", "invalid type: null, expected a string at line 1 column 14"},
        {R"({"Termine":null,"x":1})", "", "expected value at line 1 column 16"},
        {R"({"Termine":null)", "", "EOF while parsing an object at line 1 column 15"},
        {R"({1:null})", "",
         "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
        {R"({})", "", "expected value at line 1 column 2"},
        {R"([])", "", "expected value at line 1 column 1"},
        {R"("Termine" x)", "", "trailing characters at line 1 column 11"},
        {"", "", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cas) {
        const auto r = lire_evenement(c.texte);
        if (c.reecrit.empty()) {
            ASSERT_FALSE(r) << c.texte;
            EXPECT_EQ(r.message(), c.message) << c.texte;
        } else {
            ASSERT_TRUE(r) << c.texte << " : " << r.message();
            EXPECT_EQ(ecrire_evenement(*r), c.reecrit);
        }
    }
}

// Demandes variées : textes de tous les points de code, adresses IPv4 et IPv6, bornes.
Demande demande_au_hasard(std::mt19937& alea) {
    const auto texte = [&] {
        static const char* const morceaux[] = {"a",    "é", "’", "\"", "\\", "\n", "\x01",
                                               "\x7f", "😀", "/", "+",  "=",  " ",  "\u2028"};
        std::string s;
        for (std::uint32_t n = alea() % 12; n > 0; --n) s += morceaux[alea() % std::size(morceaux)];
        return s;
    };
    Demande d;
    d.chemin = depuis_utf8(texte());
    d.disque = {texte(), texte(), (std::uint64_t{alea()} << 32) | alea(),
                static_cast<std::uint32_t>(alea()), texte()};
    d.confirmation = texte();
    d.adresse.ipv6 = alea() % 2;
    for (std::size_t k = 0; k < (d.adresse.ipv6 ? 16u : 4u); ++k) {
        d.adresse.ip[k] = static_cast<std::uint8_t>(alea() % 3 == 0 ? 0 : alea());
    }
    d.adresse.port = static_cast<std::uint16_t>(alea());
    d.adresse.portee = d.adresse.ipv6 && alea() % 2 ? static_cast<std::uint32_t>(alea()) : 0;
    d.nonce = texte();
    return d;
}

TEST(TexteDeLaDemande, AllerRetour) {
    std::mt19937 alea(2026);
    for (int i = 0; i < 500; ++i) {
        const Demande d = demande_au_hasard(alea);
        const auto json = ecrire_demande(d);
        ASSERT_TRUE(json) << json.message();
        const auto texte = encoder_demande(d);
        ASSERT_TRUE(texte) << texte.message();
        EXPECT_EQ(texte->find_first_of("=+/"), std::string::npos) << *texte;
        const auto relue = decoder_demande(*texte);
        ASSERT_TRUE(relue) << relue.message() << "\n" << *json;
        const auto json_relu = ecrire_demande(*relue);
        ASSERT_TRUE(json_relu);
        EXPECT_EQ(*json_relu, *json);
        attendre_egales(*relue, d);
    }
}

TEST(TexteDeLaDemande, DecodageRefuse) {
    const auto texte = encoder_demande(exemple());
    ASSERT_TRUE(texte);
    for (const std::string& mauvais :
         {*texte + "=", *texte + "+", *texte + "A", std::string("e30")}) {
        const auto r = decoder_demande(mauvais);
        EXPECT_FALSE(r) << mauvais;
    }
    // Base64 valide mais JSON tronqué : la faute JSON est rendue.
    const auto tronque = decoder_demande("eyJjaGVtaW4iOiJjIn0");  // {"chemin":"c"}
    ASSERT_FALSE(tronque);
    EXPECT_EQ(tronque.message(), "missing field `disque` at line 1 column 14");
}

}  // namespace
}  // namespace velmora::installateur
