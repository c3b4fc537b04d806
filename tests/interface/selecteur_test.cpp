#include "interface/windows/selecteur.hpp"
#include "interface/windows/scripts.hpp"

#include <gtest/gtest.h>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/environnement_piege.hpp"
#include "soutien/programmes.hpp"
#include "soutien/scenario_lancement.hpp"

namespace velmora::interface {
namespace {

TEST(Selecteur, ScriptAuCaracterePres) {
    const std::string r(12, ' ');
    const std::string attendu =
        "\n" + r + "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)\n" + r +
        "Add-Type -AssemblyName System.Windows.Forms\n" + r +
        "$dialogue = New-Object System.Windows.Forms.OpenFileDialog\n" + r +
        "$dialogue.Filter = 'Image Velmora (*.img.gz)|*.img.gz'\n" + r +
        "if ($dialogue.ShowDialog() -eq 'OK') { $dialogue.FileName }\n" + std::string(8, ' ');
    EXPECT_EQ(script_selecteur, attendu);
}

TEST(Selecteur, SortiesDePowershell) {
    soutien::EnvironnementPiege piege;
    const std::string chemin = "C:\\Users\\Zoé\\Téléchargements\\l’image été.img.gz";
    struct Cas {
        std::string sortie;
        int code;
        std::optional<std::string> attendu;
    };
    const Cas cas[] = {
        {chemin + "\r\n", 0, chemin},
        {"  " + chemin + " \t\r\n", 0, "  " + chemin + " \t"},  // seuls CR et LF partent
        {chemin + "\r\n\n\r\r\n", 0, chemin},
        {"avant\r\n" + chemin + "\r\n", 0, "avant\r\n" + chemin},
        {"C:\\x\xFF.img.gz\r\n", 0, "C:\\x\xEF\xBF\xBD.img.gz"},  // U+FFFD
        {chemin + "\r\n", 1, std::nullopt},
        {"", 0, std::nullopt},
        {"\r\n", 0, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.sortie);
        soutien::ScenarioLancement scenario({{"selecteur", "", "", c.sortie, c.code}});
        auto choix = choisir_image_powershell();
        ASSERT_TRUE(choix) << choix.message();
        EXPECT_EQ(*choix, c.attendu);
        const auto journal = scenario.journal();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].script, "selecteur");
        EXPECT_TRUE(journal[0].arguments_conformes);
        EXPECT_TRUE(journal[0].variables.empty());
        EXPECT_TRUE(soutien::lance_depuis_le_systeme(journal[0]));
        EXPECT_TRUE(soutien::temoins_transmis(journal[0]));
    }
}

TEST(Selecteur, PowershellAbsent) {
    soutien::ScenarioLancement scenario({});
    soutien::PowershellAbsent absent;
    if (!absent.possible())
        GTEST_SKIP() << "powershell.exe présent : voir le préfixe sans PowerShell";
    auto choix = choisir_image_powershell();
    ASSERT_FALSE(choix);
    EXPECT_EQ(choix.message(),
              "Le sélecteur de fichiers est indisponible (" +
                  plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()) +
                  "). Colle le chemin ou glisse l’image.");
}

}  // namespace
}  // namespace velmora::interface
