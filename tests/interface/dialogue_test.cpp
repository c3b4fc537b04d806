// Règles d'activation des boutons, saisie simulée et dialogue de confirmation.
#include <gtest/gtest.h>

#include "banc.hpp"
#include "imgui_internal.h"

namespace velmora::interface::essai {
namespace {

const disques::Disque cle = disque("PhysicalDrive2", "Flash Disk", 16'008'609'792);

class Formulaire : public ::testing::Test {
  protected:
    Banc banc;
    Faux faux;
    std::unique_ptr<Application> app;

    void SetUp() override {
        app = std::make_unique<Application>(faux.taches(), faux.reveil(), "");
        faux.inventaire->fournir(std::vector{cle});
        ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
        banc.cliquer(*app, texte_disque(cle));
    }
    void TearDown() override { faux.fermer(); }

    void ouvrir_dialogue() {
        app->chemin_image = "velmora.img.gz";
        banc.image(*app);
        banc.cliquer(*app, "Préparer l’installation");
        banc.image(*app);
        banc.image(*app);
        ASSERT_TRUE(app->confirmation_ouverte);
    }
    void cliquer_champ_confirmation() { banc.cliquer_champ(*app, "##confirmation"); }
};

TEST_F(Formulaire, PreparerSelonLeChemin) {
    const struct {
        const char* chemin;
        bool actif;
    } cas[] = {
        {"", false},
        {"   ", false},
        {"\t\u00a0\u2003", false},  // espaces Unicode seulement
        {"  velmora.img.gz  ", true},
        {"velmora.img.gz ", true},
        {"v", true},
    };
    for (const auto& c : cas) {
        app->chemin_image = c.chemin;
        banc.image(*app);
        EXPECT_EQ(banc.element("Préparer l’installation").actif, c.actif) << '"' << c.chemin << '"';
    }
}

TEST_F(Formulaire, PreparerDemandeUneSelectionEtLaFinDeLInventaire) {
    app->chemin_image = "velmora.img.gz";
    banc.image(*app);
    EXPECT_TRUE(banc.element("Préparer l’installation").actif);
    banc.cliquer(*app, "Actualiser");
    EXPECT_FALSE(banc.element("Préparer l’installation").actif);
    EXPECT_EQ(app->selection, cle);  // la sélection survit pendant l'inventaire
    faux.inventaire->fournir(std::vector{cle});
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
    EXPECT_TRUE(banc.element("Préparer l’installation").actif);
    app->selection.reset();
    banc.image(*app);
    EXPECT_FALSE(banc.element("Préparer l’installation").actif);
}

TEST_F(Formulaire, EffacerSeulementSurUneCopieExacte) {
    const char* cas[] = {"PhysicalDrive2 ", "physicaldrive2", "PhysicalDrive", " PhysicalDrive2",
                         "PhysicalDrive22"};
    for (const char* texte : cas) {
        ouvrir_dialogue();
        cliquer_champ_confirmation();
        banc.taper(*app, texte);
        EXPECT_EQ(app->texte_confirmation, texte);
        EXPECT_FALSE(banc.element("Effacer et installer").actif) << texte;
        banc.cliquer(*app, "Annuler");
    }
}

TEST_F(Formulaire, LaCopieExacteActiveDansLaMemeImage) {
    ouvrir_dialogue();
    cliquer_champ_confirmation();
    banc.taper(*app, "PhysicalDrive");
    EXPECT_FALSE(banc.element("Effacer et installer").actif);
    banc.taper(*app, "2");
    EXPECT_TRUE(banc.element("Effacer et installer").actif);
    banc.touche(*app, ImGuiKey_Backspace);
    EXPECT_EQ(app->texte_confirmation, "PhysicalDrive");
    EXPECT_FALSE(banc.element("Effacer et installer").actif);
}

TEST_F(Formulaire, ChampVideAChaqueOuvertureEtSansFocus) {
    ouvrir_dialogue();
    // Le champ ne prend pas le clavier de lui-même.
    banc.taper(*app, "abc");
    EXPECT_EQ(app->texte_confirmation, "");
    cliquer_champ_confirmation();
    banc.taper(*app, "PhysicalDrive2");
    banc.cliquer(*app, "Annuler");
    EXPECT_FALSE(app->confirmation_ouverte);
    ouvrir_dialogue();
    EXPECT_EQ(app->texte_confirmation, "");
}

TEST_F(Formulaire, EntreeNeFaitRienEchapAnnule) {
    ouvrir_dialogue();
    cliquer_champ_confirmation();
    banc.taper(*app, "PhysicalDrive2");
    banc.touche(*app, ImGuiKey_Enter);
    EXPECT_TRUE(app->confirmation_ouverte);
    EXPECT_FALSE(app->installation_en_cours());
    EXPECT_EQ(app->texte_confirmation, "PhysicalDrive2");
    // Échap, champ actif ou non, ferme comme « Annuler » et ne lance rien.
    for (bool dans_le_champ : {true, false}) {
        if (!dans_le_champ) {
            ouvrir_dialogue();
            banc.image(*app);
        }
        banc.touche(*app, ImGuiKey_Escape);
        EXPECT_FALSE(app->confirmation_ouverte) << dans_le_champ;
        EXPECT_FALSE(app->installation_en_cours());
        EXPECT_FALSE(banc.vu().contient("Effacer et installer"));
    }
}

TEST_F(Formulaire, DialogueCentreEtFormulaireInerte) {
    ouvrir_dialogue();
    const Element& annuler = banc.element("Annuler");
    EXPECT_TRUE(annuler.actif);
    EXPECT_TRUE(banc.vu().trouver("L’installation effacera le contenu de cette clé."));
    EXPECT_TRUE(banc.vu().trouver("Recopie PhysicalDrive2 pour confirmer la cible."));
    // Les lignes du dialogue tiennent dans une fenêtre d'au moins 440 points de contenu,
    // centrée sur la fenêtre.
    const ImGuiWindow* dialogue = ImGui::FindWindowByName("Confirmer l’effacement");
    ASSERT_TRUE(dialogue);
    EXPECT_GE(dialogue->Size.x - 2 * ImGui::GetStyle().WindowPadding.x + 0.5f, 440.0f);
    EXPECT_TRUE(dialogue->Flags & ImGuiWindowFlags_NoMove);
    EXPECT_TRUE(dialogue->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_TRUE(dialogue->Flags & ImGuiWindowFlags_NoCollapse);
    EXPECT_FALSE(dialogue->HasCloseButton);
    EXPECT_NEAR(dialogue->Pos.x + dialogue->Size.x / 2, 350.0f, 1.0f);
    EXPECT_NEAR(dialogue->Pos.y + dialogue->Size.y / 2, 305.0f, 1.0f);
    for (const char* l : {"Parcourir", "Actualiser", "Préparer l’installation"})
        EXPECT_FALSE(banc.element(l).actif) << l;
    EXPECT_FALSE(banc.element(texte_disque(cle)).actif);
    EXPECT_FALSE(banc.element("Chemin de l’image .img.gz").actif);
}

TEST_F(Formulaire, CliquerUneCleEffaceLeSucces) {
    app->installee = true;
    banc.image(*app);
    EXPECT_TRUE(banc.vu().contient("Clé Velmora installée"));
    banc.cliquer(*app, texte_disque(cle));
    EXPECT_FALSE(app->installee);
    EXPECT_FALSE(banc.vu().contient("Clé Velmora installée"));
    EXPECT_TRUE(banc.element(texte_disque(cle)).selectionne);
}

TEST_F(Formulaire, SaisieDuCheminSansEffacerErreurNiSucces) {
    app->installee = true;
    app->erreur = "Une erreur.";
    banc.image(*app);
    banc.cliquer_champ(*app, "Chemin de l’image .img.gz");
    banc.taper(*app, "D:\\clé’.img.gz");
    EXPECT_EQ(app->chemin_image, "D:\\clé’.img.gz");
    EXPECT_TRUE(app->installee);
    EXPECT_EQ(app->erreur, "Une erreur.");
}

}  // namespace
}  // namespace velmora::interface::essai

namespace velmora::interface::essai {
namespace {

// L'image où le clic lance l'installation demande déjà la suivante : sans elle, l'écran
// garderait le dialogue jusqu'à la prochaine entrée.
TEST_F(Formulaire, LeClicQuiLanceLInstallationDemandeUneImage) {
    ouvrir_dialogue();
    cliquer_champ_confirmation();
    banc.taper(*app, "PhysicalDrive2");
    const Element bouton = banc.element("Effacer et installer");
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((bouton.min.x + bouton.max.x) / 2, (bouton.min.y + bouton.max.y) / 2);
    banc.image(*app);
    io.MouseDown[0] = true;
    banc.image(*app);
    io.MouseDown[0] = false;
    const Cadre cadre = banc.image(*app);
    ASSERT_TRUE(app->installation_en_cours());
    ASSERT_TRUE(cadre.prochaine_image);
    EXPECT_LE(cadre.prochaine_image->count(), 100);
    faux.prendre_installation();
}

// Chaque taille donnée en points suit l'échelle de l'écran, jusqu'à la taille minimale.
TEST_F(Formulaire, TaillesEnPointsALEchelle) {
    for (float echelle : {1.0f, 1.25f, 1.5f, 2.0f}) {
        for (const ImVec2 points : {ImVec2(700, 610), ImVec2(470, 475)}) {
            ImGuiStyle& style = ImGui::GetStyle();
            style = ImGuiStyle();
            appliquer_theme(style);
            style.ScaleAllSizes(echelle);
            app->dessin.echelle = echelle;
            ImGui::GetIO().DisplaySize = ImVec2(points.x * echelle, points.y * echelle);
            app->confirmation_ouverte = false;
            banc.image(*app);
            banc.image(*app);
            const Element& champ = banc.element("Chemin de l’image .img.gz");
            const Element& parcourir = banc.element("Parcourir");
            EXPECT_NEAR(champ.min.x, 28 * echelle, 0.5f) << echelle;
            EXPECT_LE(parcourir.max.x, (points.x - 28) * echelle + 0.5f) << echelle;
            EXPECT_GE(champ.max.x - champ.min.x, 120 * echelle - 0.5f) << echelle;
            ouvrir_dialogue();
            const ImGuiWindow* dialogue = ImGui::FindWindowByName("Confirmer l’effacement");
            ASSERT_TRUE(dialogue);
            EXPECT_GE(dialogue->Size.x - 2 * style.WindowPadding.x + 0.5f, 440 * echelle)
                << echelle;
            EXPECT_LE(banc.element("Effacer et installer").max.x, points.x * echelle) << echelle;
        }
    }
}

}  // namespace
}  // namespace velmora::interface::essai
