#include <charconv>

#include "interface/application.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::interface {

std::string taille_lisible(std::uint64_t octets) {
    // to_chars arrondit depuis la valeur exacte du double, sans dépendre de la locale.
    char tampon[64];
    const double go = static_cast<double>(octets) / 1e9;
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, go, std::chars_format::fixed, 1);
    std::string texte(tampon, fin.ptr);
    for (char& c : texte)
        if (c == '.') c = ',';
    return texte + " Go";
}

std::string texte_disque(const disques::Disque& disque) {
    return disque.modele + " · " + disque.identifiant + " · " + taille_lisible(disque.octets);
}

std::string chemin_par_defaut(const std::optional<ChaineSysteme>& executable) {
    constexpr std::string_view nom = "velmora-amd64.img.gz";
    const ChaineSysteme relatif = plateforme::joindre_chemin(depuis_utf8("dist/image-usb"), nom);
    if (plateforme::est_fichier_ordinaire(relatif)) return utf8_avec_remplacement(relatif.octets);
    if (executable) {
        if (auto dossier = plateforme::dossier_parent(*executable)) {
            const ChaineSysteme voisin = plateforme::joindre_chemin(*dossier, nom);
            if (plateforme::est_fichier_ordinaire(voisin))
                return utf8_avec_remplacement(voisin.octets);
        }
    }
    return {};
}

std::string chemin_par_defaut() {
    auto executable = plateforme::chemin_executable();
    return chemin_par_defaut(executable ? std::optional(*executable) : std::nullopt);
}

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
