// Le thème sombre de la fenêtre et ses espacements.
#include "interface/application.hpp"

namespace velmora::interface {

void appliquer_theme(ImGuiStyle& style) {
    ImGui::StyleColorsDark(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = rvb(26, 34, 24);
    c[ImGuiCol_FrameBg] = rvb(12, 17, 12);
    c[ImGuiCol_Header] = couleur_choisie;
    c[ImGuiCol_TextSelectedBg] = couleur_choisie;
    // Survol, appui et focus chacun de sa teinte verte : une ligne choisie, survolée ou
    // focalisée se distingue des deux autres, et rien ne garde le bleu du thème d'origine.
    c[ImGuiCol_HeaderHovered] = couleur_survolee;
    c[ImGuiCol_HeaderActive] = rvb(72, 104, 60);
    c[ImGuiCol_NavHighlight] = couleur_accent;
    c[ImGuiCol_Button] = rvb(40, 56, 36);
    c[ImGuiCol_ButtonHovered] = rvb(56, 80, 48);
    c[ImGuiCol_ButtonActive] = rvb(66, 96, 56);
    c[ImGuiCol_FrameBgHovered] = rvb(22, 31, 21);
    c[ImGuiCol_FrameBgActive] = rvb(28, 40, 26);
    c[ImGuiCol_TitleBg] = rvb(30, 42, 27);
    c[ImGuiCol_TitleBgActive] = rvb(46, 67, 39);
    c[ImGuiCol_TitleBgCollapsed] = rvb(30, 42, 27);
    c[ImGuiCol_CheckMark] = couleur_accent;
    c[ImGuiCol_SliderGrab] = rvb(98, 140, 72);
    c[ImGuiCol_SliderGrabActive] = couleur_accent;
    c[ImGuiCol_SeparatorHovered] = rvb(98, 140, 72);
    c[ImGuiCol_SeparatorActive] = couleur_accent;
    c[ImGuiCol_ResizeGrip] = rvb(40, 56, 36);
    c[ImGuiCol_ResizeGripHovered] = rvb(56, 80, 48);
    c[ImGuiCol_ResizeGripActive] = rvb(72, 104, 60);
    c[ImGuiCol_Tab] = rvb(30, 42, 27);
    c[ImGuiCol_TabHovered] = rvb(56, 80, 48);
    c[ImGuiCol_TabActive] = rvb(46, 67, 39);
    c[ImGuiCol_TabUnfocused] = rvb(26, 34, 24);
    c[ImGuiCol_TabUnfocusedActive] = rvb(36, 50, 32);
    c[ImGuiCol_DragDropTarget] = couleur_accent;
    c[ImGuiCol_PopupBg] = rvb(26, 34, 24);
    c[ImGuiCol_Border] = rvb(70, 86, 66);
    style.ItemSpacing = ImVec2(12.0f, 10.0f);
    // ImGui n'a qu'une marge intérieure pour tous les cadres : boutons et champs ensemble.
    style.FramePadding = ImVec2(12.0f, 8.0f);
}

}  // namespace velmora::interface
