#include "plateforme/table_tcp.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "plateforme/essais.hpp"
#include "plateforme/reseau.hpp"
#include "soutien/connexions.hpp"

namespace velmora::plateforme {
namespace {

AdresseSocket boucle(std::uint16_t port, std::uint8_t dernier = 1) {
    AdresseSocket a;
    a.ip = {127, 0, 0, dernier};
    a.port = port;
    return a;
}

// Lignes au format du noyau : 127.0.0.1 s'écrit 0100007F (petit-boutiste), les ports en hexa.
const std::string entete =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";

std::string ligne(const std::string& locale, const std::string& distante, const std::string& etat,
                  const std::string& uid, const std::string& inode) {
    return "   4: " + locale + " " + distante + " " + etat +
           " 00000000:00000000 00:00000000 00000000 " + uid + "        0 " + inode +
           " 1 0000000000000000 20 4 30 10 -1\n";
}

TEST(TableTcp, LignesDuNoyauLues) {
    const auto table = lire_table_tcp_linux(
        entete + ligne("0100007F:1F90", "0100007F:C350", "01", "65534", "81234") +
        ligne("0200007F:0016", "00000000:0000", "0A", "0", "1234") + "ligne illisible\n" +
        ligne("0100007F:C350", "0100007F:1F90", "06", "0", "0"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].locale, boucle(8080));
    EXPECT_EQ(table[0].distante, boucle(50000));
    EXPECT_TRUE(table[0].etablie);
    EXPECT_TRUE(table[0].rattachee);
    EXPECT_EQ(table[0].proprietaire, 65534u);
    EXPECT_EQ(table[1].locale, boucle(22, 2));
    EXPECT_FALSE(table[1].etablie);
    EXPECT_FALSE(table[2].rattachee);
}

// Le bout du pair : celui dont l'adresse locale est le pair et la distante nous ; seulement
// établi et encore tenu (une socket fermée passe pour celle de root sous Linux).
TEST(TableTcp, ProprietaireDuBoutDuPair) {
    const AdresseSocket pair = boucle(50000);
    const AdresseSocket nous = boucle(8080);
    struct Cas {
        std::string nom;
        std::string lignes;
        std::optional<std::uint32_t> attendu;
    };
    const Cas cas[] = {
        {"établie, tenue par 1000",
         ligne("0100007F:1F90", "0100007F:C350", "01", "0", "77") +  // notre bout
             ligne("0100007F:C350", "0100007F:1F90", "01", "1000", "78"),
         1000},
        {"tenue par root", ligne("0100007F:C350", "0100007F:1F90", "01", "0", "78"), 0},
        {"fermée par le pair (orpheline)", ligne("0100007F:C350", "0100007F:1F90", "04", "0", "0"),
         std::nullopt},
        {"orpheline encore établie", ligne("0100007F:C350", "0100007F:1F90", "01", "0", "0"),
         std::nullopt},
        {"demi-fermée", ligne("0100007F:C350", "0100007F:1F90", "05", "1000", "78"), std::nullopt},
        {"seulement notre bout", ligne("0100007F:1F90", "0100007F:C350", "01", "0", "77"),
         std::nullopt},
        {"autre port", ligne("0100007F:C351", "0100007F:1F90", "01", "0", "78"), std::nullopt},
        {"autre adresse", ligne("0200007F:C350", "0100007F:1F90", "01", "0", "78"), std::nullopt},
        {"vide", "", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto table = lire_table_tcp_linux(entete + c.lignes);
        EXPECT_EQ(proprietaire_connexion(table, pair, nous), c.attendu);
    }
}

// Sur le système : le pair d'une connexion ouverte ici est ce processus même, là où le
// système le dit (Wine ne le dit pas).
TEST(TableTcp, IdentiteDUnPairDuProcessus) {
    auto paire = soutien::paire_connexions();
    auto identite = identite_pair(paire.serveur);
    if (!identite)
        GTEST_SKIP() << "le système ne dit pas qui tient la connexion : " << identite.message();
    EXPECT_EQ(*identite, *identite_processus_courant());
}

// Un lot vu d'un seul relevé, dans l'ordre : un pair qui tient sa connexion est connu, celui
// qui l'a déjà fermée est introuvable (Linux : sa socket n'est plus établie ni tenue).
TEST(TableTcp, LotDePairsVusDUnSeulReleve) {
    auto tenue = soutien::paire_connexions();
    auto partie = soutien::paire_connexions();
    auto seconde = soutien::paire_connexions();
    if (!identite_pair(tenue.serveur))
        GTEST_SKIP() << "le système ne dit pas qui tient la connexion";
    { auto fermee = std::move(partie.client); }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Connexion* lot[] = {&tenue.serveur, &partie.serveur, &seconde.serveur};
    const auto vues = voir_pairs(lot);
    ASSERT_EQ(vues.size(), 3u);
    EXPECT_EQ(vues[0].etat, VuePair::Etat::connu);
    EXPECT_EQ(vues[0].identite, *identite_processus_courant());
    EXPECT_EQ(vues[1].etat, VuePair::Etat::introuvable);
    EXPECT_EQ(vues[2].etat, VuePair::Etat::connu);
}

// Windows : ce que dit un OpenProcess refusé, selon son code.
TEST(TableTcp, ProcessusQuOnNePeutPasOuvrir) {
    EXPECT_EQ(vue_processus_ferme(5).etat, VuePair::Etat::inaccessible);  // accès refusé
    EXPECT_EQ(vue_processus_ferme(87).etat, VuePair::Etat::introuvable);  // PID sans processus
    EXPECT_EQ(vue_processus_ferme(1).etat, VuePair::Etat::introuvable);
}

}  // namespace
}  // namespace velmora::plateforme
