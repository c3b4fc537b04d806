// Le clavier (ordre de Tab, Espace et Entrée), les noms longs raccourcis et le temps restant.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "banc.hpp"
#include "commun/texte.hpp"
#include "imgui_internal.h"
#include "interface/temps_restant.hpp"

namespace velmora::interface::essai {
namespace {

using namespace std::chrono_literals;

const disques::Disque cle = disque("PhysicalDrive2", "Flash Disk", 16'008'609'792);
const disques::Disque autre = disque("PhysicalDrive3", "Ultra Fit", 32'000'000'000);

class Clavier : public ::testing::Test {
  protected:
    Banc banc;
    Faux faux;
    std::unique_ptr<Application> app;

    void SetUp() override {
        app = std::make_unique<Application>(faux.taches(), faux.reveil(), "velmora.img.gz");
        faux.inventaire->fournir(std::vector{cle, autre});
        ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
        banc.cliquer(*app, texte_disque(cle));  // à la souris : aucun focus visible ensuite
    }
    void TearDown() override { faux.fermer(); }

    std::string focalise() const {
        std::string vu;
        for (const auto& e : banc.vu().elements)
            if (e.focalise) vu += (vu.empty() ? "" : " + ") + e.libelle;
        return vu;
    }
    std::vector<std::string> tabulations(int n, bool arriere) {
        ImGui::GetIO().KeyShift = arriere;
        std::vector<std::string> vus;
        for (int i = 0; i < n; ++i) {
            banc.touche(*app, ImGuiKey_Tab);
            vus.push_back(focalise());
        }
        ImGui::GetIO().KeyShift = false;
        return vus;
    }
};

TEST_F(Clavier, TabEtMajTabParcourentLeFormulaireDansLOrdre) {
    const std::string champ = "Chemin de l’image .img.gz";
    EXPECT_EQ(tabulations(7, false),
              (std::vector<std::string>{champ, "Parcourir", "Actualiser", texte_disque(cle),
                                        texte_disque(autre), "Préparer l’installation", champ}));
    EXPECT_EQ(tabulations(3, true),
              (std::vector<std::string>{"Préparer l’installation", texte_disque(autre),
                                        texte_disque(cle)}));
}

TEST_F(Clavier, EspaceEtEntreeChoisissentLaCleEtOuvrentLeDialogue) {
    tabulations(5, false);  // la seconde clé
    ASSERT_EQ(focalise(), texte_disque(autre));
    banc.touche(*app, ImGuiKey_Space);
    ASSERT_TRUE(app->selection);
    EXPECT_EQ(*app->selection, autre);
    banc.image(*app);
    EXPECT_TRUE(banc.element(texte_disque(autre)).selectionne);
    tabulations(1, false);
    ASSERT_EQ(focalise(), "Préparer l’installation");
    banc.touche(*app, ImGuiKey_Enter);
    EXPECT_TRUE(app->confirmation_ouverte);
    banc.image(*app);
    // Ouvert au clavier : le champ a le focus et prend la frappe aussitôt.
    EXPECT_EQ(focalise(), "##confirmation");
    banc.taper(*app, "PhysicalDrive");
    EXPECT_EQ(app->texte_confirmation, "PhysicalDrive");
    // Dans le dialogue : seuls ses éléments actifs ; « Effacer et installer » est inerte.
    EXPECT_EQ(tabulations(2, false), (std::vector<std::string>{"Annuler", "##confirmation"}));
    banc.taper(*app, "3");
    // Entrée dans le champ ne fait rien ; Tab mène aux boutons.
    banc.touche(*app, ImGuiKey_Enter);
    EXPECT_TRUE(app->confirmation_ouverte);
    EXPECT_FALSE(app->installation_en_cours());
    EXPECT_EQ(app->texte_confirmation, "PhysicalDrive3");
    EXPECT_EQ(tabulations(2, true), (std::vector<std::string>{"Effacer et installer", "Annuler"}));
    banc.touche(*app, ImGuiKey_Space);
    EXPECT_FALSE(app->confirmation_ouverte);
    // Rouvert à l'Espace, fermé par Échap pendant la saisie, comme « Annuler ».
    banc.image(*app);
    while (focalise() != "Préparer l’installation") tabulations(1, false);
    banc.touche(*app, ImGuiKey_Space);
    ASSERT_TRUE(app->confirmation_ouverte);
    banc.taper(*app, "Phys");
    EXPECT_EQ(app->texte_confirmation, "Phys");
    banc.touche(*app, ImGuiKey_Escape);
    EXPECT_FALSE(app->confirmation_ouverte);
    EXPECT_FALSE(app->installation_en_cours());
}

TEST_F(Clavier, LeFocusDuClavierNeSeVoitPasApresUnClicDeSouris) {
    tabulations(2, false);
    ASSERT_EQ(focalise(), "Parcourir");
    banc.cliquer(*app, texte_disque(cle));
    EXPECT_EQ(focalise(), "");
}

// Une mesure factice : un point par caractère.
float caracteres(const std::string& t) {
    float n = 0;
    for (unsigned char c : t)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

TEST(TexteDisqueAjuste, SeulLeModeleEstRaccourci) {
    const auto accents = disque("PhysicalDrive4", "Clé Ünïcode Très Longue", 8'000'000'000);
    struct Cas {
        disques::Disque d;
        float largeur;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {cle, 100, "Flash Disk · PhysicalDrive2 · 16,0 Go"},
        {cle, 37, "Flash Disk · PhysicalDrive2 · 16,0 Go"},
        {cle, 36, "Flash Di… · PhysicalDrive2 · 16,0 Go"},
        {cle, 34, "Flash… · PhysicalDrive2 · 16,0 Go"},  // le blanc avant « … » ôté
        {cle, 29, "F… · PhysicalDrive2 · 16,0 Go"},
        {cle, 28, "… · PhysicalDrive2 · 16,0 Go"},
        {cle, 10, "… · PhysicalDrive2 · 16,0 Go"},  // jamais moins que l'identifiant et la taille
        {accents, 40, "Clé Ünïcode T… · PhysicalDrive4 · 8,0 Go"},
        {accents, 32, "Clé Ü… · PhysicalDrive4 · 8,0 Go"},
    };
    for (const auto& c : cas) {
        const std::string t = texte_disque_ajuste(c.d, c.largeur, caracteres);
        EXPECT_EQ(t, c.attendu) << c.largeur;
        EXPECT_TRUE(est_utf8_valide(t)) << t;
    }
}

TEST_F(Clavier, UnModeleTropLongEstRaccourciALaTailleMinimale) {
    const auto longue = disque(
        "PhysicalDrive5", std::string(30, 'W') + " Grande Clé De Démonstration", 64'000'000'000);
    banc.cliquer(*app, "Actualiser");
    faux.inventaire->fournir(std::vector{longue});
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
    ImGui::GetIO().DisplaySize = ImVec2(470, 475);
    banc.image(*app);
    banc.image(*app);
    const Element& ligne = banc.element(texte_disque(longue));
    EXPECT_NE(ligne.contenu, ligne.libelle);
    EXPECT_NE(ligne.contenu.find("… · PhysicalDrive5 · 64,0 Go"), std::string::npos)
        << ligne.contenu;
    EXPECT_EQ(ligne.bulle, texte_disque(longue));
    EXPECT_LE(ligne.max.x, 470 - 28 + 0.5f);
    banc.cliquer(*app, texte_disque(longue));
    EXPECT_EQ(app->selection, longue);
    // Le pointeur reste sur la ligne : l'infobulle du nom entier tient dans la fenêtre.
    for (int i = 0; i < 4; ++i) banc.image(*app);
    const ImGuiWindow* bulle = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(bulle && bulle->Active);
    EXPECT_GE(bulle->Pos.x, 0.0f);
    EXPECT_LE(bulle->Pos.x + bulle->Size.x, 470.0f);
    EXPECT_GT(bulle->Size.y, 2 * ImGui::GetTextLineHeight());  // sur plusieurs lignes
}

TEST(TempsRestant, Arrondis) {
    const struct {
        double secondes;
        const char* texte;
    } cas[] = {
        {0, "environ 5 s restantes"},         {3, "environ 5 s restantes"},
        {7.4, "environ 5 s restantes"},       {7.6, "environ 10 s restantes"},
        {42, "environ 40 s restantes"},       {57, "environ 55 s restantes"},
        {58, "environ 1 min restantes"},      {80, "environ 1 min 20 s restantes"},
        {83, "environ 1 min 20 s restantes"}, {86, "environ 1 min 30 s restantes"},
        {599, "environ 10 min restantes"},    {629, "environ 10 min restantes"},
        {631, "environ 11 min restantes"},    {3725, "environ 1 h 02 min restantes"},
    };
    for (const auto& c : cas) EXPECT_EQ(texte_temps_restant(c.secondes), c.texte) << c.secondes;
}

TEST(TempsRestant, EstimeSurLesDernieresSecondesDeLEtape) {
    const Instant t0{};
    TempsRestant t;
    t.noter("Écriture de l’image sur la clé", 0.0f, t0);
    t.noter("Écriture de l’image sur la clé", 0.1f, t0 + 1s);
    EXPECT_FALSE(t.texte(t0 + 1900ms));  // les 2 premières secondes : rien
    t.noter("Écriture de l’image sur la clé", 0.2f, t0 + 2s);
    EXPECT_EQ(t.texte(t0 + 2s), "environ 10 s restantes");  // 0,1 par seconde : 8 s
    // Sur les 5 dernières secondes seulement : l'étape accélère.
    for (int i = 3; i <= 12; ++i)
        t.noter("Écriture de l’image sur la clé", 0.2f + 0.05f * float(i - 2),
                t0 + std::chrono::seconds(i));
    EXPECT_EQ(t.texte(t0 + 12s), "environ 5 s restantes");
    // Une nouvelle étape repart de zéro.
    t.noter("Relecture de la clé", 0.0f, t0 + 13s);
    t.noter("Relecture de la clé", 0.01f, t0 + 14s);
    EXPECT_FALSE(t.texte(t0 + 14s));
    t.noter("Relecture de la clé", 0.02f, t0 + 15s);
    EXPECT_EQ(t.texte(t0 + 15s), "environ 1 min 40 s restantes");  // 98 s
    // Rien n'avance : aucune estimation.
    TempsRestant arret;
    arret.noter("Écriture", 0.3f, t0);
    arret.noter("Écriture", 0.3f, t0 + 3s);
    EXPECT_FALSE(arret.texte(t0 + 3s));
}

TEST_F(Clavier, LeTempsRestantSousLaBarreEnCouleurDiscrete) {
    Instant maintenant{};
    app->horloge = [&] { return maintenant; };
    banc.cliquer(*app, texte_disque(cle));
    banc.cliquer(*app, "Préparer l’installation");
    app->texte_confirmation = cle.identifiant;
    banc.image(*app);
    banc.cliquer(*app, "Effacer et installer");
    auto installation = faux.prendre_installation();
    for (int i = 0; i <= 3; ++i) {
        maintenant = Instant{} + std::chrono::seconds(i);
        installation.evenements->envoyer(
            installateur::Progression{"Écriture de l’image sur la clé", 0.1f * float(i)});
        banc.image(*app);
    }
    const Element* reste = banc.vu().contenant("restantes");
    ASSERT_TRUE(reste);
    EXPECT_EQ(reste->libelle, "environ 5 s restantes");  // 0,7 à 0,1 par seconde
    EXPECT_EQ(reste->couleur.x, couleur_discrete.x);
    EXPECT_GT(reste->min.y, banc.element("barre").max.y);
}

}  // namespace
}  // namespace velmora::interface::essai
