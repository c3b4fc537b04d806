// Le thème sombre de la fenêtre et ses espacements.
#include "interface/application.hpp"

namespace velmora::interface {

void appliquer_theme(ImGuiStyle& style) {
    ImGui::StyleColorsDark(&style);
    style.Colors[ImGuiCol_WindowBg] = rvb(26, 34, 24);
    style.Colors[ImGuiCol_FrameBg] = rvb(12, 17, 12);
    style.Colors[ImGuiCol_Header] = rvb(46, 67, 39);
    style.Colors[ImGuiCol_TextSelectedBg] = rvb(46, 67, 39);
    style.ItemSpacing = ImVec2(12.0f, 10.0f);
    // ImGui n'a qu'une marge intérieure pour tous les cadres : boutons et champs ensemble.
    style.FramePadding = ImVec2(12.0f, 8.0f);
}

}  // namespace velmora::interface
