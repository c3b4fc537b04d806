#include <algorithm>
#include <cfloat>

#include "imgui.h"
#include "imgui_internal.h"
#include "interface/application.hpp"

namespace velmora::interface {

namespace {

constexpr float marge_panneau = 28.0f;
constexpr float espace_rubrique = 12.0f;

// `hauteur` pixels de plus que l'espacement habituel entre deux éléments.
void espace_vertical(float hauteur) {
    ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, hauteur - ImGui::GetStyle().ItemSpacing.y)));
}

}  // namespace

void Application::dessiner_panneau(Cadre& cadre) {
    const ImGuiViewport* vue = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vue->WorkPos);
    ImGui::SetNextWindowSize(vue->WorkSize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, couleur_panneau);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(dessin.pt(marge_panneau), dessin.pt(marge_panneau)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    constexpr ImGuiWindowFlags drapeaux = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                          ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##panneau", nullptr, drapeaux);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();

    dessin.texte("Velmora_", Style::marque, &couleur_accent);
    dessin.texte("Créer une clé USB Velmora", Style::titre);
    dessin.separateur();
    ImGui::BeginDisabled(installation_en_cours() || confirmation_ouverte);
    dessiner_formulaire(cadre);
    ImGui::EndDisabled();
    dessiner_lignes_du_bas();
    ImGui::End();
}

void Application::dessiner_formulaire(Cadre& cadre) {
    dessin.texte("Image Velmora", Style::rubrique);
    const float largeur =
        std::max(dessin.pt(120.0f), ImGui::GetContentRegionAvail().x - dessin.pt(115.0f));
    dessin.champ("##chemin", chemin_image, "Chemin de l’image .img.gz", largeur);
    ImGui::SameLine();
    if (dessin.bouton("Parcourir", !selecteur)) lancer_selecteur();
    dessin.texte("Tu peux glisser l’archive ici. Place le fichier .sha256 à côté.", Style::normal,
                 &couleur_discrete);
    espace_vertical(dessin.pt(espace_rubrique));

    ImGui::AlignTextToFramePadding();  // le titre au niveau du bouton qui le suit
    dessin.texte("Clé USB", Style::rubrique);
    ImGui::SameLine();
    if (dessin.bouton("Actualiser", !inventaire)) {
        erreur.reset();
        lancer_inventaire();
    }
    dessiner_liste(cadre);
    espace_vertical(dessin.pt(espace_rubrique));

    const bool pret = !rogner_espaces(chemin_image).empty() && selection && !inventaire;
    if (dessin.bouton("Préparer l’installation", pret, Style::fort, &couleur_accent)) {
        confirmation_ouverte = true;
        texte_confirmation.clear();
        // Ouvert au clavier (Entrée, Espace) : on tape aussitôt dans le champ ; à la souris,
        // l'utilisateur clique dans le champ.
        champ_a_focaliser_ = !ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    }
}

void Application::dessiner_liste(Cadre& cadre) {
    if (inventaire) {
        cadre.image_dans(dessin.roue());
        return;
    }
    if (liste_disques.empty()) {
        dessin.texte("Aucune clé USB éligible. Branche la clé puis actualise la liste.",
                     Style::normal, &couleur_discrete);
        return;
    }
    ImFont* police = dessin.polices.texte ? dessin.polices.texte : ImGui::GetFont();
    const auto mesure = [police](const std::string& t) {
        return police->CalcTextSizeA(police->FontSize, FLT_MAX, 0.0f, t.c_str()).x;
    };
    for (std::size_t i = 0; i < liste_disques.size(); ++i) {
        const disques::Disque& d = liste_disques[i];
        ImGui::PushID(static_cast<int>(i));
        const bool choisi = selection && *selection == d;
        const std::string affiche =
            texte_disque_ajuste(d, ImGui::GetContentRegionAvail().x, mesure);
        if (dessin.selectionnable(texte_disque(d), choisi, d.secteur == disques::secteur_requis,
                                  affiche)) {
            selection = d;
            installee = false;
        }
        if (d.secteur != disques::secteur_requis)
            dessin.texte("L’image exige des secteurs logiques de 512 octets.", Style::normal,
                         &couleur_discrete);
        ImGui::PopID();
    }
}

void Application::dessiner_lignes_du_bas() {
    if (avancement) {
        dessin.separateur();
        dessin.texte(avancement->first);
        dessiner_avancement();
    }
    if (erreur) dessin.texte(*erreur, Style::normal, &couleur_alerte);
    if (installee) {
        dessin.texte("Clé Velmora installée et vérifiée. Tu peux maintenant l’éjecter.",
                     Style::fort, &couleur_accent);
        dessiner_ejection();
    }
}

void Application::dessiner_confirmation(const disques::Disque& disque) {
    const ImGuiViewport* vue = ImGui::GetMainViewport();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextWindowPos(vue->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(dessin.pt(440.0f) + 2 * style.WindowPadding.x, 0.0f),
                                        ImVec2(vue->WorkSize.x, vue->WorkSize.y));
    constexpr ImGuiWindowFlags drapeaux =
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    // Pas de pointeur « ouvert » : aucun bouton de fermeture, seul « Annuler » ferme.
    ImGui::Begin("Confirmer l’effacement", nullptr, drapeaux);
    dessin.texte(texte_disque(disque), Style::fort);
    dessin.texte("L’installation effacera le contenu de cette clé.", Style::normal,
                 &couleur_alerte);
    dessin.texte("Recopie " + disque.identifiant + " pour confirmer la cible.");
    if (champ_a_focaliser_) {
        ImGui::SetKeyboardFocusHere();
        champ_a_focaliser_ = false;
    }
    dessin.champ("##confirmation", texte_confirmation, nullptr, 0.0f);
    // Échap vaut « Annuler », comme dans tout dialogue, même pendant la saisie.
    const bool echap = ImGui::IsKeyPressedMap(ImGuiKey_Escape, false);
    if (dessin.bouton("Annuler", true) || echap) confirmation_ouverte = false;
    ImGui::SameLine();
    if (dessin.bouton("Effacer et installer", texte_confirmation == disque.identifiant))
        lancer_installation(disque);
    ImGui::End();
}

}  // namespace velmora::interface
