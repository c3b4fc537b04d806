#include "interface/polices.hpp"

#include <cstring>

#include "interface/polices_integrees.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/fichiers.hpp"

namespace velmora::interface {

namespace {

// stb_truetype ne vérifie rien : on n'écarte au moins que ce qui n'est pas une police.
bool ressemble_a_une_police(const std::string& d) {
    if (d.size() < 100) return false;
    const std::string_view tete(d.data(), 4);
    return tete == std::string_view("\0\1\0\0", 4) || tete == "true" || tete == "OTTO" ||
           tete == "ttcf";
}

ImFont* charger(ImFontAtlas& atlas, const std::vector<ChaineSysteme>& candidats,
                PoliceIntegree secours, float taille) {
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
    // Aucune police du système : celle de l'exécutable, qui a ’, · et « ».
    ImFontConfig config;
    config.OversampleH = 2;
    config.FontDataOwnedByAtlas = false;
    return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(secours.donnees),
                                      static_cast<int>(secours.taille), taille, &config,
                                      plages_glyphes());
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
    const PoliceIntegree texte = police_integree_texte();
    p.texte = charger(atlas, fichiers.texte, texte, taille_texte * echelle);
    p.fort = charger(atlas, fichiers.gras, police_integree_gras(), taille_texte * echelle);
    p.rubrique = charger(atlas, fichiers.texte, texte, taille_rubrique * echelle);
    p.titre = charger(atlas, fichiers.texte, texte, taille_titre * echelle);
    p.chasse_fixe = charger(atlas, fichiers.chasse_fixe, police_integree_chasse_fixe(),
                            taille_marque * echelle);
    if (!atlas.Build()) {
        atlas.Clear();
        const bool deja_integrees =
            fichiers.texte.empty() && fichiers.gras.empty() && fichiers.chasse_fixe.empty();
        // Un fichier de police corrompu : on repart des polices de l'exécutable.
        if (!deja_integrees) return charger_polices(atlas, {}, echelle);
        atlas.AddFontDefault();
        atlas.Build();
        return Polices{};
    }
    return p;
}

}  // namespace velmora::interface
