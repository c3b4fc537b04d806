// Couche mince au-dessus d'ImGui : chaque élément dessiné peut être noté dans un
// enregistreur, pour que les tests trouvent un bouton par son libellé et le cliquent.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"

namespace velmora::interface {

inline ImVec4 rvb(int r, int v, int b) {
    return ImVec4(r / 255.0f, v / 255.0f, b / 255.0f, 1.0f);
}

inline const ImVec4 couleur_accent = rvb(161, 231, 110);
inline const ImVec4 couleur_discrete = rvb(163, 177, 158);
inline const ImVec4 couleur_alerte = rvb(255, 190, 103);
// Fond d'un élément choisi, d'un élément survolé, et d'un élément choisi sous le pointeur.
inline const ImVec4 couleur_choisie = rvb(46, 67, 39);
inline const ImVec4 couleur_survolee = rvb(34, 47, 31);
inline const ImVec4 couleur_choisie_survolee = rvb(58, 85, 49);

// Les polices chargées ; nullptr : la police par défaut d'ImGui.
struct Polices {
    ImFont* texte = nullptr;
    ImFont* fort = nullptr;         // style « fort »
    ImFont* titre = nullptr;        // 30 points
    ImFont* rubrique = nullptr;     // titres de rubrique
    ImFont* chasse_fixe = nullptr;  // marque, 20 points
};

enum class Genre { texte, bouton, selectionnable, champ, roue, barre, separateur };

struct Element {
    Genre genre = Genre::texte;
    std::string libelle;  // le texte affiché, ou l'indication d'un champ vide
    bool actif = true;    // ni grisé, ni dans un groupe désactivé
    bool selectionne = false;
    ImVec2 min, max;        // rectangle à l'écran
    ImVec4 couleur{};       // couleur du texte (textes seulement)
    float fraction = 0;     // remplissage dessiné (barre seulement)
    std::string contenu;    // texte d'un champ
    bool focalise = false;  // le focus du clavier, visible, est sur lui
    std::string bulle;      // l'infobulle du texte entier, quand il est raccourci
};

struct Enregistreur {
    std::vector<Element> elements;
    const Element* trouver(std::string_view libelle) const;
    // Le premier élément dont le libellé contient `morceau`.
    const Element* contenant(std::string_view morceau) const;
    bool contient(std::string_view morceau) const { return contenant(morceau) != nullptr; }
};

enum class Style { normal, fort, rubrique, titre, marque };

class Dessin {
  public:
    Polices polices;
    Enregistreur* enregistreur = nullptr;
    // Échelle de contenu de la fenêtre : une taille donnée en points vaut pt(taille) pixels.
    float echelle = 1.0f;
    float pt(float points) const { return points * echelle; }

    // À appeler au début de chaque image : Tab et Maj+Tab donnent le focus à l'élément actif
    // suivant ou précédent, dans l'ordre où l'image précédente les a dessinés.
    void debut_image();

    void texte(std::string_view t, Style style = Style::normal, const ImVec4* couleur = nullptr);
    bool bouton(std::string_view libelle, bool actif, Style style = Style::normal,
                const ImVec4* couleur = nullptr);
    // `affiche` : le texte montré quand il diffère du libellé (raccourci) ; le libellé entier
    // est alors dans une infobulle.
    bool selectionnable(std::string_view libelle, bool selectionne, bool actif,
                        std::string_view affiche = {});
    // Retourne vrai quand le texte a changé dans cette image.
    bool champ(const char* id, std::string& texte, const char* indication, float largeur);
    // Rend le délai jusqu'à sa prochaine position : la roue avance par crans, on ne redessine
    // que lorsqu'elle change.
    std::chrono::milliseconds roue();
    void barre(float fraction, float largeur);
    void separateur();

  private:
    ImFont* police(Style style) const;
    void noter(Element e);
    // Note un arrêt de tabulation et lui donne le focus s'il est visé.
    void arret(ImGuiID id);
    std::vector<ImGuiID> arrets_, arrets_precedents_;
    ImGuiID vise_ = 0;
};

}  // namespace velmora::interface
