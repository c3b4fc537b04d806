#include "interface/polices.hpp"

#include <cstring>

namespace velmora::interface {

namespace {

// stb_truetype ne vérifie rien : on n'écarte au moins que ce qui n'est pas une police.
bool ressemble_a_une_police(const std::string& d) {
    if (d.size() < 100) return false;
    const std::string_view tete(d.data(), 4);
    return tete == std::string_view("\0\1\0\0", 4) || tete == "true" || tete == "OTTO" ||
           tete == "ttcf";
}

ImFont* charger(ImFontAtlas& atlas, const std::vector<ChaineSysteme>& candidats, float taille) {
    for (const auto& chemin : candidats) {
        auto contenu = plateforme::lire_fichier_entier(chemin);
        if (!contenu || !ressemble_a_une_police(*contenu)) continue;
        // L'atlas libère lui-même la copie (IM_FREE).
        void* donnees = IM_ALLOC(contenu->size());
        std::memcpy(donnees, contenu->data(), contenu->size());
        ImFontConfig config;
        config.OversampleH = 2;
        return atlas.AddFontFromMemoryTTF(donnees, static_cast<int>(contenu->size()), taille,
                                          &config, plages_glyphes());
    }
    ImFontConfig config;
    config.SizePixels = taille;
    return atlas.AddFontDefault(&config);
}

}  // namespace

const ImWchar* plages_glyphes() {
    static const ImWchar plages[] = {
        0x0020, 0x00FF,  // latin de base et latin-1 (é, è, à, ·)
        0x0100, 0x017F,  // latin étendu A
        0x2010, 0x205E,  // ponctuation générale (’)
        0x20AC, 0x20AC,  // €
        0xFFFD, 0xFFFD,  // caractère de remplacement
        0,
    };
    return plages;
}

Polices charger_polices(ImFontAtlas& atlas, const plateforme::FichiersPolices& fichiers,
                        float echelle) {
    Polices p;
    p.texte = charger(atlas, fichiers.texte, taille_texte * echelle);
    p.fort = charger(atlas, fichiers.gras, taille_texte * echelle);
    p.rubrique = charger(atlas, fichiers.texte, taille_rubrique * echelle);
    p.titre = charger(atlas, fichiers.texte, taille_titre * echelle);
    p.chasse_fixe = charger(atlas, fichiers.chasse_fixe, taille_marque * echelle);
    if (!atlas.Build()) {
        // Un fichier de police corrompu : on repart de la seule police d'ImGui.
        atlas.Clear();
        atlas.AddFontDefault();
        atlas.Build();
        return Polices{};
    }
    return p;
}

}  // namespace velmora::interface
