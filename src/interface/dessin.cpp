#include "interface/dessin.hpp"

#include <cmath>

#include "imgui_internal.h"
#include "imgui_stdlib.h"

namespace velmora::interface {

namespace {

// Ce qu'ImGui a vraiment fait du dernier élément : grisé par lui ou par un groupe.
bool dernier_actif() {
    return (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
}

// Une fraction hors de 0..1 (ou NaN) ne déborde jamais de la barre.
float borner(float f) {
    if (!(f > 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

class PolicePoussee {
  public:
    explicit PolicePoussee(ImFont* p) : active_(p != nullptr) {
        if (active_) ImGui::PushFont(p);
    }
    ~PolicePoussee() {
        if (active_) ImGui::PopFont();
    }

  private:
    bool active_;
};

}  // namespace

const Element* Enregistreur::trouver(std::string_view libelle) const {
    for (const auto& e : elements)
        if (e.libelle == libelle) return &e;
    return nullptr;
}

const Element* Enregistreur::contenant(std::string_view morceau) const {
    for (const auto& e : elements)
        if (e.libelle.find(morceau) != std::string::npos) return &e;
    return nullptr;
}

ImFont* Dessin::police(Style style) const {
    switch (style) {
        case Style::fort:
            return polices.fort;
        case Style::rubrique:
            return polices.rubrique;
        case Style::titre:
            return polices.titre;
        case Style::marque:
            return polices.chasse_fixe;
        case Style::normal:
            break;
    }
    return polices.texte;
}

static Element element(Genre genre, std::string libelle, bool actif) {
    Element e;
    e.genre = genre;
    e.libelle = std::move(libelle);
    e.actif = actif;
    return e;
}

void Dessin::noter(Element e) {
    if (!enregistreur) return;
    e.min = ImGui::GetItemRectMin();
    e.max = ImGui::GetItemRectMax();
    enregistreur->elements.push_back(std::move(e));
}

void Dessin::texte(std::string_view t, Style style, const ImVec4* couleur) {
    PolicePoussee p(police(style));
    const ImVec4 c = couleur ? *couleur : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    Element e = element(Genre::texte, std::string(t), dernier_actif());
    e.couleur = c;
    noter(std::move(e));
}

bool Dessin::bouton(std::string_view libelle, bool actif, Style style, const ImVec4* couleur) {
    PolicePoussee p(police(style));
    if (couleur) ImGui::PushStyleColor(ImGuiCol_Text, *couleur);
    ImGui::BeginDisabled(!actif);
    const std::string l(libelle);
    const bool clic = ImGui::Button(l.c_str());
    ImGui::EndDisabled();
    if (couleur) ImGui::PopStyleColor();
    noter(element(Genre::bouton, l, dernier_actif() && actif));
    return clic && actif;
}

bool Dessin::selectionnable(std::string_view libelle, bool selectionne, bool actif) {
    PolicePoussee p(polices.texte);
    ImGui::BeginDisabled(!actif);
    const std::string l(libelle);
    const bool clic = ImGui::Selectable(l.c_str(), selectionne, ImGuiSelectableFlags_None,
                                        ImGui::CalcTextSize(l.c_str(), nullptr, true));
    ImGui::EndDisabled();
    Element e = element(Genre::selectionnable, l, dernier_actif() && actif);
    e.selectionne = selectionne;
    noter(std::move(e));
    return clic && actif;
}

bool Dessin::champ(const char* id, std::string& texte, const char* indication, float largeur) {
    PolicePoussee p(polices.texte);
    if (largeur > 0) ImGui::SetNextItemWidth(largeur);
    // Échap quitte le champ sans rendre l'ancien texte : le texte tapé reste.
    const ImGuiID ident = ImGui::GetID(id);
    const bool echap = ImGui::GetActiveID() == ident && ImGui::IsKeyPressedMap(ImGuiKey_Escape);
    const std::string avant = echap ? texte : std::string();
    bool change = indication ? ImGui::InputTextWithHint(id, indication, &texte)
                             : ImGui::InputText(id, &texte);
    if (echap && texte != avant) {
        texte = avant;
        change = false;
    }
    Element e = element(Genre::champ, indication ? indication : id, dernier_actif());
    e.contenu = texte;
    noter(std::move(e));
    return change;
}

void Dessin::roue() {
    // ImGui 1.86 n'en a pas : un arc qui tourne, de la hauteur d'une ligne.
    const float taille = ImGui::GetTextLineHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(taille, taille));
    const float rayon = taille * 0.4f;
    const ImVec2 centre(pos.x + taille / 2, pos.y + taille / 2);
    const float debut = static_cast<float>(ImGui::GetTime() * 6.0);
    auto* liste = ImGui::GetWindowDrawList();
    liste->PathArcTo(centre, rayon, debut, debut + 4.2f, 24);
    liste->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, taille * 0.12f);
    noter(element(Genre::roue, "roue", dernier_actif()));
}

void Dessin::barre(float fraction, float largeur) {
    const float f = borner(fraction);
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, couleur_accent);
    ImGui::ProgressBar(f, ImVec2(largeur, 0), "");
    ImGui::PopStyleColor();
    Element e = element(Genre::barre, "barre", dernier_actif());
    e.fraction = f;
    noter(std::move(e));
}

void Dessin::separateur() {
    ImGui::Separator();
    noter(element(Genre::separateur, "separateur", true));
}

}  // namespace velmora::interface
