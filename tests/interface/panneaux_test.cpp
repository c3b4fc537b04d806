// Le panneau à la taille minimale avec une longue liste (la police par défaut d’ImGui, plus
// petite que celles de la fenêtre : 14 clés) : ce qui compte vient à la vue.
#include <gtest/gtest.h>

#include "banc.hpp"

namespace velmora::interface::essai {
namespace {

constexpr float largeur_min = 470, hauteur_min = 475;

class Defilement : public ::testing::Test {
  protected:
    Banc banc;
    Faux faux;
    std::unique_ptr<Application> app;
    std::vector<disques::Disque> cles;

    void SetUp() override {
        ImGui::GetIO().DisplaySize = ImVec2(largeur_min, hauteur_min);
        app = std::make_unique<Application>(faux.taches(), faux.reveil(), "velmora.img.gz");
        for (int i = 0; i < 14; ++i)
            cles.push_back(disque("PhysicalDrive" + std::to_string(i + 2),
                                  "Clé " + std::to_string(i), 16'008'609'792));
        faux.inventaire->fournir(cles);
        ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
        banc.image(*app);
    }
    void TearDown() override { faux.fermer(); }

    bool visible(std::string_view libelle) const {
        const Element* e = banc.vu().trouver(libelle);
        return e && e->min.y >= 0 && e->max.y <= hauteur_min;
    }
    void images(int n) {
        for (int i = 0; i < n; ++i) banc.image(*app);
    }
};

TEST_F(Defilement, LeFocusDuClavierVientALaVue) {
    app->selection = cles.front();
    banc.image(*app);
    ASSERT_FALSE(visible("Préparer l’installation"));
    for (int i = 0; i < 30 && !banc.element("Préparer l’installation").focalise; ++i)
        banc.touche(*app, ImGuiKey_Tab);
    ASSERT_TRUE(banc.element("Préparer l’installation").focalise);
    images(2);
    EXPECT_TRUE(visible("Préparer l’installation"));
    // Maj+Tab remonte jusqu'au champ du chemin, en haut : il revient à la vue aussi.
    ImGui::GetIO().KeyShift = true;
    for (int i = 0; i < 20 && !banc.element("Chemin de l’image .img.gz").focalise; ++i)
        banc.touche(*app, ImGuiKey_Tab);
    ImGui::GetIO().KeyShift = false;
    images(2);
    EXPECT_TRUE(visible("Chemin de l’image .img.gz"));
}

TEST_F(Defilement, LaBarreEtLeResultatViennentALaVue) {
    app->selection = cles.front();
    app->lancer_installation(cles.front());
    auto installation = faux.prendre_installation();
    images(3);
    EXPECT_TRUE(visible("barre"));
    EXPECT_TRUE(visible(attente_droits));
    // L'utilisateur remonte voir la liste : la progression ne le ramène pas en bas.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(largeur_min / 2, hauteur_min / 2);
    io.MouseWheel = 20.0f;
    banc.image(*app);
    io.MouseWheel = 0.0f;
    installation.evenements->envoyer(installateur::Progression{"Écriture de l’image", 0.5f, 0});
    images(3);
    EXPECT_FALSE(visible("barre"));
    // La fin, elle, y ramène.
    installation.evenements->envoyer(installateur::Termine{});
    images(3);
    EXPECT_TRUE(visible("Clé Velmora installée et vérifiée. Tu peux maintenant l’éjecter."));
}

}  // namespace
}  // namespace velmora::interface::essai
