// L'exécutable vu de l'extérieur : formes d'appel, flux et codes de sortie.
#include <gtest/gtest.h>

#include "commun/texte.hpp"
#include "plateforme/processus.hpp"

namespace velmora {
namespace {

const std::string usage =
    "Utilise velmora-usb, velmora-usb --lister ou velmora-usb --verifier IMAGE.img.gz.\n";

plateforme::SortieProgramme lancer(std::vector<std::string> arguments, std::uint32_t drapeaux = 0) {
    plateforme::Commande commande;
    commande.programme = depuis_utf8(VELMORA_USB);
    commande.drapeaux = drapeaux;
    for (auto& a : arguments) commande.arguments.push_back(ChaineSysteme{std::move(a)});
    auto execution = plateforme::executer_programme(commande);
    EXPECT_TRUE(execution.ok()) << (execution.ok() ? "" : execution.message());
    if (!execution.ok() || !execution->termine) return {-1, {}, {}};
    return *execution->termine;
}

TEST(LigneDeCommande, ToutAutreAppelAfficheLUsage) {
    const std::vector<std::vector<std::string>> formes = {
        {"--lister", "x"},
        {"--verifier"},
        {"--interne"},
        {"--LISTER"},
        {"--Verifier", "a"},
        {"--help"},
        {"-h"},
        {"/?"},
        {"--verifier", "a", "b"},
        {"--lister=1"},
        {"--verifier=a.img.gz"},
        {"a", "b", "c"},
        {"--interne", "x", "y"},
        {""},
        {"--liste"},
    };
    for (const auto& forme : formes) {
        const auto sortie = lancer(forme);
        EXPECT_EQ(sortie.code, 1) << forme[0];
        EXPECT_EQ(sortie.erreur, usage) << forme[0];
        EXPECT_EQ(sortie.sortie, "") << forme[0];
    }
}

TEST(LigneDeCommande, DemandeQuiNestPasDuTexteEstRefusee) {
    // Une demi-paire de substitution isolée : de l'UTF-16 invalide sous Windows, des octets
    // qui ne sont pas de l'UTF-8 ailleurs.
    const auto sortie = lancer({"--interne", "\xED\xA0\x80"});
    EXPECT_EQ(sortie.code, 1);
    EXPECT_EQ(sortie.erreur, "Demande invalide.\n");
    EXPECT_EQ(sortie.sortie, "");
    // Sous Windows, une console cachée à lui seul, qu'il quitte aussitôt : l'erreur redirigée
    // arrive quand même.
    const auto seul = lancer({"--interne", "\xED\xA0\x80"}, plateforme::creer_sans_fenetre);
    EXPECT_EQ(seul.code, 1);
    EXPECT_EQ(seul.erreur, "Demande invalide.\n");
}

TEST(LigneDeCommande, FluxRedirigeRecoitDeLUtf8SansMarque) {
    const auto sortie = lancer({"--verifier", "absent-é’.img.gz"});
    EXPECT_EQ(sortie.code, 1);
    EXPECT_EQ(sortie.sortie, "");
    ASSERT_FALSE(sortie.erreur.empty());
    EXPECT_NE(sortie.erreur.rfind("\xEF\xBB\xBF", 0), 0u) << "marque d'ordre des octets";
    EXPECT_TRUE(est_utf8_valide(sortie.erreur));
    EXPECT_NE(sortie.erreur.find("é"), std::string::npos) << sortie.erreur;
    EXPECT_EQ(sortie.erreur.back(), '\n');
    EXPECT_EQ(sortie.erreur.find('\n'), sortie.erreur.size() - 1) << "un seul message";
}

}  // namespace
}  // namespace velmora
