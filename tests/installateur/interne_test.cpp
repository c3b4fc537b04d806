// velmora-usb --interne en boîte noire, pour tout ce qui précède l'accès aux disques.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "commun/base64.hpp"
#include "installateur/demande.hpp"
#include "installateur/installateur.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::installateur {
namespace {

using namespace std::chrono_literals;

AdresseSocket ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                   std::uint16_t port = 4000) {
    AdresseSocket s;
    s.ip = {a, b, c, d};
    s.port = port;
    return s;
}

AdresseSocket ipv6(std::array<std::uint8_t, 16> ip, std::uint16_t port = 4000) {
    AdresseSocket s;
    s.ipv6 = true;
    s.ip = ip;
    s.port = port;
    return s;
}

Demande demande_type(const AdresseSocket& adresse) {
    Demande d;
    d.chemin = depuis_utf8("/nulle/part/velmora-amd64.img.gz");
    d.disque = {"PhysicalDrive7", "Clé d’essai", 8000000000, 512, "usb#1:ABC"};
    d.confirmation = "physicaldrive7";  // mauvaise : rien ne va au-delà des vérifications
    d.adresse = adresse;
    d.nonce = "nonce-de-test-0123456789abcdefgh";
    return d;
}

struct Sortie {
    std::int64_t code;
    std::string erreur;
};

Sortie interne(const ChaineSysteme& argument) {
    plateforme::Commande c;
    c.programme = depuis_utf8(VELMORA_USB);
    c.arguments = {depuis_utf8("--interne"), argument};
    auto r = plateforme::executer_programme(c, 30s);
    EXPECT_TRUE(r) << r.message();
    if (!r || !r->termine) return {-1, "lancement raté ou délai dépassé"};
    return {r->termine->code, r->termine->erreur};
}

// Tout ce qu'un écouteur a reçu : connexions en attente acceptées puis lues jusqu'au bout.
std::vector<std::string> connexions_recues(plateforme::Ecouteur& ecouteur) {
    std::vector<std::string> recues;
    for (;;) {
        auto a = ecouteur.accepter();
        if (!a || !a->has_value()) return recues;
        std::string tout;
        std::array<std::uint8_t, 4096> tampon{};
        (void)(*a)->delai_lecture(5s);
        for (;;) {
            auto n = (*a)->lire(tampon);
            if (!n || *n == 0) break;
            tout.append(reinterpret_cast<const char*>(tampon.data()), *n);
        }
        recues.push_back(tout);
    }
}

TEST(Interne, BoucleLocaleSeulement) {
    std::array<std::uint8_t, 16> un{};
    un[15] = 1;
    std::array<std::uint8_t, 16> mappee{};
    mappee[10] = mappee[11] = 0xff;
    mappee[12] = 127;
    mappee[15] = 1;
    std::array<std::uint8_t, 16> deux = un;
    deux[15] = 2;
    const std::pair<AdresseSocket, bool> cas[] = {
        {ipv4(127, 0, 0, 1), true},
        {ipv4(127, 0, 0, 2), true},
        {ipv4(127, 255, 9, 1), true},
        {ipv6(un), true},
        {ipv4(0, 0, 0, 0), false},
        {ipv4(192, 168, 1, 10), false},
        {ipv4(128, 0, 0, 1), false},
        {ipv6(mappee), false},
        {ipv6({}), false},
        {ipv6(deux), false},
    };
    for (const auto& [adresse, attendu] : cas) {
        EXPECT_EQ(est_boucle_locale(adresse), attendu) << texte_adresse(adresse);
    }
}

TEST(Interne, DemandesRefuseesAvantTouteConnexion) {
    auto ecouteur = plateforme::ecouter_boucle_locale();
    ASSERT_TRUE(ecouteur);
    auto adresse = ecouteur->adresse_locale();
    ASSERT_TRUE(adresse);
    auto valide = encoder_demande(demande_type(*adresse));
    ASSERT_TRUE(valide) << valide.message();
    auto json = ecrire_demande(demande_type(*adresse));
    ASSERT_TRUE(json) << json.message();

    struct Cas {
        std::string nom;
        ChaineSysteme argument;
        std::optional<std::string> erreur;  // rien : seulement non vide
    };
    std::array<std::uint8_t, 16> mappee{};
    mappee[10] = mappee[11] = 0xff;
    mappee[12] = 127;
    mappee[15] = 1;
    auto mappee_port = ipv6(mappee, adresse->port);
    const Cas cas[] = {
        {"indécodable", depuis_utf8("pas de la base64 !"), std::nullopt},
        {"remplissage", depuis_utf8(*valide + "=="), std::nullopt},
        {"caractères après le JSON", depuis_utf8(base64::encoder(*json + " x")), std::nullopt},
        {"JSON vide", depuis_utf8(""), "EOF while parsing a value at line 1 column 0\n"},
        {"adresse nulle", depuis_utf8(*encoder_demande(demande_type(ipv4(0, 0, 0, 0)))),
         std::string(message_adresse_invalide) + "\n"},
        {"adresse de documentation",
         depuis_utf8(*encoder_demande(demande_type(ipv4(192, 0, 2, 1)))),
         std::string(message_adresse_invalide) + "\n"},
        {"forme IPv4 dans IPv6", depuis_utf8(*encoder_demande(demande_type(mappee_port))),
         std::string(message_adresse_invalide) + "\n"},
        // Une demi-paire de substitution isolée (WTF-8), ou un octet hors UTF-8.
        {"argument qui n’est pas du texte", ChaineSysteme{"\xED\xA0\x80"}, "Demande invalide.\n"},
    };
    std::vector<Cas> tous(std::begin(cas), std::end(cas));
    // Un nonce autre que 32 caractères de la Base64 URL ne part jamais sur la connexion.
    const std::pair<std::string, std::string> nonces[] = {
        {"vide", ""},
        {"31 caractères", std::string(31, 'a')},
        {"33 caractères", std::string(33, 'a')},
        {"long", std::string(5000, 'a')},
        {"saut de ligne au milieu", std::string(16, 'a') + "\n" + std::string(15, 'a')},
        {"saut de ligne final", std::string(31, 'a') + "\n"},
        {"retour chariot", std::string(31, 'a') + "\r"},
        {"espace", std::string(31, 'a') + " "},
        {"Base64 ordinaire", std::string(30, 'a') + "+/"},
        {"remplissage", std::string(31, 'a') + "="},
        {"hors ASCII", std::string(30, 'a') + "é"},
    };
    for (const auto& [nom, nonce] : nonces) {
        auto d = demande_type(*adresse);
        d.nonce = nonce;
        auto texte = encoder_demande(d);
        ASSERT_TRUE(texte) << texte.message();
        tous.push_back({"nonce " + nom, depuis_utf8(*texte), "Demande invalide.\n"});
    }
    for (const auto& c : tous) {
        SCOPED_TRACE(c.nom);
        const auto s = interne(c.argument);
        EXPECT_EQ(s.code, 1);
        if (c.erreur) {
            EXPECT_EQ(s.erreur, *c.erreur);
        } else {
            EXPECT_FALSE(s.erreur.empty());
            EXPECT_TRUE(s.erreur.ends_with("\n"));
        }
    }
    EXPECT_TRUE(connexions_recues(*ecouteur).empty());
}

TEST(Interne, NonceDeLaFenetreSeulement) {
    const std::pair<std::string, bool> cas[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", true},
        {"ghijklmnopqrstuvwxyz0123456789-_", true},
        {"nonce-de-test-0123456789abcdefgh", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde+", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde/", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde=", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\n", false},
        {std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\0", 32), false},
    };
    for (const auto& [nonce, attendu] : cas) EXPECT_EQ(est_nonce_valide(nonce), attendu) << nonce;
}

TEST(Interne, DelaisDeLaConnexion) {
    EXPECT_EQ(delai_connexion, 3000ms);
    EXPECT_EQ(delai_envoi, 2000ms);
}

TEST(Interne, PersonneNEcouteTexteDuSysteme) {
    AdresseSocket adresse;
    {
        auto ecouteur = plateforme::ecouter_boucle_locale();
        ASSERT_TRUE(ecouteur);
        adresse = *ecouteur->adresse_locale();
    }  // fermé : le port ne répond plus
    const auto s = interne(depuis_utf8(*encoder_demande(demande_type(adresse))));
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.erreur,
              plateforme::texte_erreur_systeme(plateforme::code_connexion_refusee()) + "\n");
}

TEST(Interne, NonceEnvoyePuisRefusPourUneMauvaiseConfirmation) {
    auto ecouteur = plateforme::ecouter_boucle_locale();
    ASSERT_TRUE(ecouteur);
    auto adresse = ecouteur->adresse_locale();
    ASSERT_TRUE(adresse);
    const auto d = demande_type(*adresse);
    const auto s = interne(depuis_utf8(*encoder_demande(d)));
    EXPECT_EQ(s.code, 0) << s.erreur;
    EXPECT_EQ(s.erreur, "");
    const auto recues = connexions_recues(*ecouteur);
    ASSERT_EQ(recues.size(), 1u);
    EXPECT_EQ(recues[0],
              d.nonce + "\n{\"Refuse\":\"" + std::string(message_identite_invalide) + "\"}\n");
}

}  // namespace
}  // namespace velmora::installateur
