#include "installateur/progression.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "soutien/connexions.hpp"

namespace velmora::installateur {
namespace {

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> tout;
    std::size_t debut = 0;
    for (std::size_t lf; (lf = texte.find('\n', debut)) != std::string::npos; debut = lf + 1) {
        tout.push_back(texte.substr(debut, lf - debut));
    }
    EXPECT_EQ(debut, texte.size()) << "dernière ligne sans LF";
    return tout;
}

// Rapporte une suite de (libellé, fraction) et rend les lignes parties sur la connexion.
std::vector<std::string> rapporter(const std::vector<std::pair<std::string, float>>& rapports) {
    auto paire = soutien::paire_connexions();
    soutien::Recueil recueil(std::move(paire.serveur));
    {
        auto client = std::move(paire.client);
        SuiviProgression suivi;
        suivi.connexion = &client;
        for (const auto& [libelle, fraction] : rapports) {
            signaler_progression(suivi, libelle, fraction);
        }
    }
    return lignes(recueil.finir());
}

TEST(Progression, PourcentageEnSimplePrecision) {
    const float infini = std::numeric_limits<float>::infinity();
    const std::pair<float, std::int32_t> cas[] = {
        {0.25f, 25},
        {0.2578125f, 25},
        {0.265625f, 26},
        {0.29f, 29},  // 28 en double précision
        {1.0f, 100},
        {0.0f, 0},
        {-0.005f, 0},
        {std::nanf(""), 0},
        {infini, std::numeric_limits<std::int32_t>::max()},
        {-infini, std::numeric_limits<std::int32_t>::min()},
        {3e7f, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& [fraction, attendu] : cas) {
        EXPECT_EQ(pourcentage_entier(fraction), attendu) << fraction;
    }
}

TEST(Progression, ExemplesDeLignes) {
    EXPECT_EQ(
        rapporter({{"Écriture de l’image", 0.25f}, {"Écriture de l’image", 0.2578125f}}).size(),
        1u);
    EXPECT_EQ(
        rapporter({{"Écriture de l’image", 0.25f}, {"Écriture de l’image", 0.265625f}}).size(), 2u);
    // Même pourcentage, libellé nouveau : une ligne de plus.
    EXPECT_EQ(rapporter({{"A", 0.0f}, {"B", 0.0f}, {"B", 0.001f}, {"A", 0.0f}}).size(), 3u);
}

TEST(Progression, MilliersDeRapportsParPhaseUneLigneParPourcentEntier) {
    const std::vector<std::string> phases = {"Vérification SHA-256 de l’archive",
                                             "Écriture de l’image",
                                             "Relecture et vérification de la clé"};
    std::vector<std::pair<std::string, float>> rapports;
    constexpr int par_phase = 5000;
    for (const auto& phase : phases) {
        for (int i = 0; i <= par_phase; ++i) {
            rapports.emplace_back(phase, static_cast<float>(i) / par_phase);
        }
    }
    const auto recues = rapporter(rapports);
    for (const auto& phase : phases) {
        std::size_t n = 0;
        for (const auto& l : recues) n += l.find(phase) != std::string::npos;
        EXPECT_EQ(n, 101u) << phase;
    }
    EXPECT_EQ(recues.size(), 303u);
    // La fraction d'origine part telle quelle, non arrondie.
    EXPECT_EQ(recues[1],
              R"({"Progression":{"libelle":")" + phases[0] + R"(","fraction":0.01,"octets":0}})");
}

TEST(Progression, EnvoiRateIgnoreEtEtatMisAJour) {
    auto paire = soutien::paire_connexions();
    { auto ferme = std::move(paire.serveur); }
    SuiviProgression suivi;
    suivi.connexion = &paire.client;
    for (int i = 0; i <= 100; ++i) signaler_progression(suivi, "Écriture de l’image", i / 100.0f);
    EXPECT_EQ(suivi.dernier_libelle, "Écriture de l’image");
    EXPECT_EQ(suivi.dernier_pourcentage, 100);
}

}  // namespace
}  // namespace velmora::installateur
