#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/lecteur_gzip.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/peripherique.hpp"
#include "soutien/archives.hpp"
#include "soutien/disques_faux.hpp"

namespace {

using velmora::image::LecteurGzip;
using velmora::soutien::DisqueMemoire;
using velmora::soutien::gzip;

std::vector<std::uint8_t> donnees_test(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    velmora::soutien::remplir_contenu(v, 0, 7);
    return v;
}

DisqueMemoire disque_de(const std::vector<std::uint8_t>& octets) {
    DisqueMemoire d(octets.size());
    EXPECT_TRUE(velmora::plateforme::ecrire_tout(d, octets));
    EXPECT_TRUE(d.positionner(0));
    return d;
}

// Tout le flux par lectures de `morceau` octets ; le message d'échec sinon.
velmora::Resultat<std::vector<std::uint8_t>> tout_lire(const std::vector<std::uint8_t>& gz,
                                                       std::size_t morceau = 65536) {
    auto source = disque_de(gz);
    LecteurGzip lecteur(source);
    std::vector<std::uint8_t> sortie, tampon(morceau);
    for (;;) {
        auto n = lecteur.lire(tampon);
        if (!n) return n.echec();
        if (*n == 0) return sortie;
        sortie.insert(sortie.end(), tampon.begin(), tampon.begin() + *n);
    }
}

TEST(LecteurGzip, UnOuPlusieursMembresFormentUnSeulFlux) {
    const auto donnees = donnees_test(1 << 20);
    for (int membres : {1, 2, 7}) {
        for (std::size_t morceau : {std::size_t{1} << 20, std::size_t{4097}}) {
            auto lu = tout_lire(gzip(donnees, membres), morceau);
            ASSERT_TRUE(lu) << lu.message();
            EXPECT_EQ(*lu, donnees) << membres << " membres";
        }
    }
}

TEST(LecteurGzip, MembreVideEntreDeuxAutres) {
    const auto a = donnees_test(30000);
    auto gz = gzip(std::span(a).first(10000));
    const auto vide = gzip(std::span<const std::uint8_t>{});
    const auto fin = gzip(std::span(a).subspan(10000));
    gz.insert(gz.end(), vide.begin(), vide.end());
    gz.insert(gz.end(), fin.begin(), fin.end());
    auto lu = tout_lire(gz);
    ASSERT_TRUE(lu) << lu.message();
    EXPECT_EQ(*lu, a);
}

TEST(LecteurGzip, DonneesAbimeesOuEnTrop) {
    const auto donnees = donnees_test(100000);
    const auto bon = gzip(donnees);
    struct Cas {
        const char* nom;
        std::vector<std::uint8_t> gz;
        std::string attendu;
    };
    auto ajoute = [&](std::vector<std::uint8_t> suite) {
        auto g = bon;
        g.insert(g.end(), suite.begin(), suite.end());
        return g;
    };
    auto change = [&](std::size_t depuis_fin) {
        auto g = bon;
        g[g.size() - depuis_fin] ^= 0x01;
        return g;
    };
    auto milieu = bon;
    milieu[milieu.size() / 2] ^= 0xFF;
    const std::string entete = "invalid gzip header";
    const std::string queue = "corrupt gzip trailer";
    const std::string incomplet = "failed to fill whole buffer";
    const std::string milieu_attendu = queue;  // ces données-ci se décodent, la CRC-32 les refuse
    auto methode = bon;
    methode[2] = 7;  // CM : seul 8 (deflate) existe
    // En-tête gzip minimal puis un bloc final de type 3, réservé.
    // Des octets suivent : le bloc est refusé, pas pris pour la fin d’une archive tronquée.
    const std::vector<std::uint8_t> reserve = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 0x07, 0, 0, 0, 0,
                                               0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0};
    const std::vector<Cas> cas = {
        {"zéros après le dernier membre", ajoute(std::vector<std::uint8_t>(16, 0)), entete},
        {"un seul zéro après le dernier membre", ajoute({0}), entete},
        {"un octet magique puis un autre", ajoute({0x1f, 0x8c, 8, 0, 0, 0, 0, 0, 0, 3}), entete},
        {"texte après le dernier membre",
         ajoute({'f', 'i', 'n', '\n', 'x', 'y', 'z', 'w', 'a', 'b'}), entete},
        {"début d'en-tête seul après le dernier membre", ajoute({0x1f, 0x8b, 8}), incomplet},
        {"CRC du membre faux", change(8), queue},
        {"longueur du membre fausse", change(1), queue},
        {"méthode de compression inconnue", methode, "unknown compression method"},
        {"bloc deflate de type réservé", reserve, "invalid deflate block"},
        {"bloc de type réservé au bout de l'archive",
         std::vector<std::uint8_t>(reserve.begin(), reserve.begin() + 11), incomplet},
        {"données deflate abîmées", milieu, milieu_attendu},
        {"en-tête qui n'est pas gzip", std::vector<std::uint8_t>(100, 'A'), entete},
        {"flux tronqué", std::vector<std::uint8_t>(bon.begin(), bon.end() - 5), incomplet},
        {"rien du tout", {}, incomplet},
    };
    for (const auto& c : cas) {
        auto lu = tout_lire(c.gz);
        ASSERT_FALSE(lu) << c.nom;
        EXPECT_EQ(lu.message(), c.attendu) << c.nom;
    }
    EXPECT_EQ(tout_lire(std::vector<std::uint8_t>(bon.begin(), bon.end() - 5)).message(),
              "failed to fill whole buffer");
}

TEST(LecteurGzip, LectureExacteAuDelaDeLaFin) {
    const auto donnees = donnees_test(5000);
    auto source = disque_de(gzip(donnees));
    LecteurGzip lecteur(source);
    std::vector<std::uint8_t> tampon(4000);
    ASSERT_TRUE(lecteur.lire_exact(tampon));
    auto fin = lecteur.lire_exact(tampon);
    ASSERT_FALSE(fin);
    EXPECT_EQ(fin.message(), "failed to fill whole buffer");
}

TEST(LecteurGzip, ErreurDeLaSourceTransmiseEtGardee) {
    const auto gz = gzip(donnees_test(1 << 20));
    auto memoire = disque_de(gz);
    velmora::soutien::Pannes pannes;
    pannes.code_lire = 5;
    pannes.lire_a = gz.size() / 2;
    velmora::soutien::DisqueFautif source(memoire, pannes);
    LecteurGzip lecteur(source);
    std::vector<std::uint8_t> tampon(1 << 20);
    auto r = lecteur.lire_exact(tampon);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), velmora::plateforme::texte_erreur_systeme(5));
    auto encore = lecteur.lire(tampon);
    ASSERT_FALSE(encore);
    EXPECT_EQ(encore.message(), r.message());
}

}  // namespace
