#include "interface/dessin.hpp"

#include <algorithm>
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

// Le focus du clavier est sur cet élément et se voit (pas après un clic de souris).
bool focalise(ImGuiID id) {
    const ImGuiContext& g = *GImGui;
    return id != 0 && g.NavId == id && !g.NavDisableHighlight;
}

// Entrée sur le bouton qui a le focus l'active, comme Espace.
bool entree_sur(ImGuiID id) {
    const ImGuiContext& g = *GImGui;
    return focalise(id) && g.ActiveId == 0 && !g.IO.KeyCtrl && !g.IO.KeyAlt &&
           ImGui::IsKeyPressedMap(ImGuiKey_Enter, false);
}

// Une infobulle coupée en lignes qui tiennent dans la fenêtre, quelle que soit sa largeur.
void bulle(const std::string& texte) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float largeur = ImGui::GetMainViewport()->WorkSize.x - 4 * style.WindowPadding.x;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(std::max(largeur, ImGui::GetFontSize() * 8));
    ImGui::TextUnformatted(texte.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

void Dessin::debut_image() {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    arrets_precedents_.swap(arrets_);
    arrets_.clear();
    vise_ = 0;
    ImGuiContext& g = *GImGui;
    if (arrets_precedents_.empty() || g.IO.KeyCtrl || g.IO.KeyAlt ||
        !ImGui::IsKeyPressedMap(ImGuiKey_Tab))
        return;
    const int n = static_cast<int>(arrets_precedents_.size());
    // Sans focus visible (après un clic, ou au départ), Tab part du début.
    const ImGuiID courant = g.ActiveId ? g.ActiveId : g.NavDisableHighlight ? 0 : g.NavId;
    int i = g.IO.KeyShift ? 0 : -1;  // sans focus : le premier, ou le dernier en arrière
    for (int k = 0; k < n; ++k)
        if (arrets_precedents_[k] == courant) i = k;
    vise_ = arrets_precedents_[((i + (g.IO.KeyShift ? -1 : 1)) % n + n) % n];
    if (g.ActiveId) ImGui::ClearActiveID();  // quitter un champ garde son texte
}

void Dessin::arret(ImGuiID id) {
    arrets_.push_back(id);
    if (id != vise_) return;
    vise_ = 0;
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    GImGui->NavDisableHighlight = false;
    GImGui->NavDisableMouseHover = true;
}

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
    bool clic = ImGui::Button(l.c_str());
    ImGui::EndDisabled();
    if (couleur) ImGui::PopStyleColor();
    const ImGuiID id = ImGui::GetItemID();
    const bool vraiment_actif = dernier_actif() && actif;
    if (vraiment_actif) {
        clic = clic || entree_sur(id);
        arret(id);
    }
    Element e = element(Genre::bouton, l, vraiment_actif);
    e.focalise = focalise(id);
    noter(std::move(e));
    return clic && actif;
}

bool Dessin::selectionnable(std::string_view libelle, bool selectionne, bool actif,
                            std::string_view affiche) {
    PolicePoussee p(polices.texte);
    ImGui::BeginDisabled(!actif);
    const std::string l(libelle);
    const std::string a = affiche.empty() ? l : std::string(affiche);
    // ImGui survole une ligne choisie de la couleur des autres : elle resterait indiscernable.
    if (selectionne) ImGui::PushStyleColor(ImGuiCol_HeaderHovered, couleur_choisie_survolee);
    // L'identifiant vient du texte entier : raccourci ou non, c'est le même élément.
    const std::string etiquette = a + "##" + l;
    bool clic = ImGui::Selectable(etiquette.c_str(), selectionne, ImGuiSelectableFlags_None,
                                  ImGui::CalcTextSize(a.c_str(), nullptr, true));
    if (selectionne) ImGui::PopStyleColor();
    ImGui::EndDisabled();
    const bool raccourci = a != l;
    if (raccourci && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) bulle(l);
    const ImGuiID id = ImGui::GetItemID();
    const bool vraiment_actif = dernier_actif() && actif;
    if (vraiment_actif) {
        clic = clic || entree_sur(id);
        arret(id);
    }
    Element e = element(Genre::selectionnable, l, vraiment_actif);
    e.selectionne = selectionne;
    e.contenu = a;
    e.focalise = focalise(id);
    if (raccourci) e.bulle = l;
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
    if (ident == vise_) ImGui::SetKeyboardFocusHere();  // Tab vers un champ : on y tape aussitôt
    // La tabulation d'ImGui ne connaît que les champs : c'est la nôtre qui sert.
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    bool change = indication ? ImGui::InputTextWithHint(id, indication, &texte)
                             : ImGui::InputText(id, &texte);
    ImGui::PopItemFlag();
    if (echap && texte != avant) {
        texte = avant;
        change = false;
    }
    const bool actif = dernier_actif();
    if (actif) arret(ident);
    Element e = element(Genre::champ, indication ? indication : id, actif);
    e.contenu = texte;
    e.focalise = focalise(ident) || ImGui::GetActiveID() == ident;
    noter(std::move(e));
    return change;
}

std::chrono::milliseconds Dessin::roue() {
    // ImGui 1.86 n'en a pas : un arc qui tourne, de la hauteur d'une ligne. Huit crans par
    // tour, cinq par seconde : chaque image coûte le dessin entier de la fenêtre (souvent en
    // rendu logiciel), on n'en fait pas plus que l'œil n'en demande.
    constexpr double duree_cran = 0.2;
    constexpr int crans = 8;
    const double t = ImGui::GetTime() / duree_cran;
    const double cran = std::floor(t);
    const float taille = ImGui::GetTextLineHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(taille, taille));
    const float rayon = taille * 0.4f;
    const ImVec2 centre(pos.x + taille / 2, pos.y + taille / 2);
    const float debut = static_cast<float>(std::fmod(cran, crans) * (2 * IM_PI / crans));
    auto* liste = ImGui::GetWindowDrawList();
    liste->PathArcTo(centre, rayon, debut, debut + 4.2f, 24);
    liste->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, taille * 0.12f);
    noter(element(Genre::roue, "roue", dernier_actif()));
    const double reste = (cran + 1 - t) * duree_cran;
    return std::chrono::milliseconds(1 + static_cast<long>(reste * 1000));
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
