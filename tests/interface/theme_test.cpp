// Les couleurs du thème : aucune ne garde le bleu d'ImGui, et chaque état d'une ligne a la sienne.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "banc.hpp"

namespace velmora::interface::essai {
namespace {

bool meme_couleur(const ImVec4& a, const ImVec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

TEST(Theme, AucuneCouleurBleue) {
    ImGuiStyle style;
    appliquer_theme(style);
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
        const ImVec4& c = style.Colors[i];
        // Le bleu d'ImGui (0,26 0,59 0,98) domine nettement le rouge et le vert.
        EXPECT_LT(c.z - std::max(c.x, c.y), 0.1f) << ImGui::GetStyleColorName(i);
    }
}

TEST(Theme, ChoisiSurvoleAppuyeEtFocusDistincts) {
    ImGuiStyle style;
    appliquer_theme(style);
    const ImVec4 fond = couleur_panneau;
    const ImVec4 etats[] = {fond,
                            style.Colors[ImGuiCol_Header],
                            style.Colors[ImGuiCol_HeaderHovered],
                            style.Colors[ImGuiCol_HeaderActive],
                            couleur_choisie_survolee,
                            style.Colors[ImGuiCol_NavHighlight],
                            style.Colors[ImGuiCol_Button],
                            style.Colors[ImGuiCol_ButtonHovered],
                            style.Colors[ImGuiCol_ButtonActive]};
    for (std::size_t i = 0; i < std::size(etats); ++i)
        for (std::size_t j = i + 1; j < std::size(etats); ++j)
            EXPECT_FALSE(meme_couleur(etats[i], etats[j])) << i << " et " << j;
    EXPECT_TRUE(meme_couleur(style.Colors[ImGuiCol_Header], rvb(46, 67, 39)));
    EXPECT_TRUE(meme_couleur(style.Colors[ImGuiCol_TextSelectedBg], rvb(46, 67, 39)));
    EXPECT_TRUE(meme_couleur(style.Colors[ImGuiCol_WindowBg], rvb(26, 34, 24)));
    EXPECT_TRUE(meme_couleur(style.Colors[ImGuiCol_FrameBg], rvb(12, 17, 12)));
}

// La roue avance par crans de 200 ms : pendant l'inventaire, l'image suivante est demandée
// pour le prochain cran, jamais plus tôt qu'il ne change.
TEST(Roue, UneImageParCran) {
    Banc banc;
    Faux faux;
    Application app(faux.taches(), faux.reveil(), "");
    const Cadre c = banc.image(app);
    ASSERT_TRUE(app.inventaire);
    ASSERT_TRUE(c.prochaine_image);
    EXPECT_GE(c.prochaine_image->count(), 1);
    EXPECT_LE(c.prochaine_image->count(), 201);
    faux.fermer();
}

}  // namespace
}  // namespace velmora::interface::essai
