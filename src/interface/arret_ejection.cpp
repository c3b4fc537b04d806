// L'arrêt d'une installation, la fermeture pendant l'une d'elles, l'éjection de la clé et la
// liste qui suit les branchements.
#include <algorithm>

#include "elevation/elevation.hpp"
#include "imgui.h"
#include "imgui_internal.h"
#include "interface/application.hpp"

namespace velmora::interface {

namespace {

constexpr std::string_view titre_arret = "Arrêter l’installation ?";

}  // namespace

bool Application::ecriture_commencee() const {
    return avancement && elevation::touche_la_cle(avancement->first);
}

void Application::demander_arret() {
    if (!installation_en_cours() || arret_demande) return;
    if (ecriture_commencee()) {
        arret_ouvert = true;
        return;
    }
    arreter_installation();
}

void Application::arreter_installation() {
    arret_ouvert = false;
    arret_demande = true;
    fermer_apres_arret_ = fermer_apres_arret_ || fermeture_en_attente_;
    fermeture_en_attente_ = false;
    if (annulation_) annulation_->demander();
}

// Pendant une installation, la fenêtre ne se ferme pas sans le dire : elle propose l'arrêt,
// puis se ferme d'elle-même une fois l'installation arrêtée.
void Application::suivre_fermeture(Cadre& cadre, bool fin_installation) {
    if (fin_installation && fermer_apres_arret_) cadre.fermer = true;
    if (!installation_en_cours()) fermer_apres_arret_ = false;
    if (!cadre.fermeture_demandee || !installation_en_cours()) return;
    cadre.fermeture_annulee = true;
    if (arret_demande) {
        fermer_apres_arret_ = true;
    } else {
        arret_ouvert = true;
        fermeture_en_attente_ = true;
    }
}

// Un branchement arrive souvent en rafale (disque, puis volumes) : l'inventaire part une fois
// le calme revenu, et jamais pendant une installation, qui change elle-même les partitions.
void Application::suivre_branchements(Cadre& cadre) {
    if (branchement_vu_->exchange(false)) dernier_branchement_ = horloge();
    if (!dernier_branchement_) return;
    const auto ecoule = horloge() - *dernier_branchement_;
    if (ecoule < delai_rebond) {
        cadre.image_dans(std::chrono::ceil<std::chrono::milliseconds>(delai_rebond - ecoule));
        return;
    }
    // Repris quand ils finissent : leur fin redessine la fenêtre.
    if (inventaire || installation_en_cours() || ejection) return;
    dernier_branchement_.reset();
    lancer_inventaire();
}

// La barre, « Annuler » à sa droite, puis le temps restant ou l'arrêt en cours.
void Application::dessiner_avancement() {
    const float libre = ImGui::GetContentRegionAvail().x;
    const float bouton = ImGui::CalcTextSize("Annuler").x + 2 * ImGui::GetStyle().FramePadding.x;
    const float espace = ImGui::GetStyle().ItemSpacing.x;
    dessin.barre(avancement->second, std::max(dessin.pt(60.0f), libre - bouton - espace));
    ImGui::SameLine();
    if (dessin.bouton("Annuler", !arret_demande && !arret_ouvert)) demander_arret();
    if (arret_demande)
        dessin.texte("Arrêt de l’installation…", Style::normal, &couleur_discrete);
    else if (auto reste = temps_restant.texte(horloge()))
        dessin.texte(*reste, Style::normal, &couleur_discrete);
}

void Application::dessiner_ejection() {
    if (!installee) return;
    if (ejection_faite) {
        dessin.texte(*ejection_faite, Style::normal, &couleur_discrete);
        return;
    }
    if (!cle_installee || !taches.ejection) return;
    if (dessin.bouton("Éjecter la clé", !ejection)) lancer_ejection();
}

void Application::dessiner_arret() {
    const ImGuiViewport* vue = ImGui::GetMainViewport();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextWindowPos(vue->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(dessin.pt(400.0f) + 2 * style.WindowPadding.x, 0.0f),
                                        ImVec2(vue->WorkSize.x, vue->WorkSize.y));
    constexpr ImGuiWindowFlags drapeaux =
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin(std::string(titre_arret).c_str(), nullptr, drapeaux);
    if (fermeture_en_attente_)
        dessin.texte("Une installation est en cours : la fenêtre se fermera une fois arrêtée.");
    if (ecriture_commencee())
        dessin.texte("L’écriture a commencé : arrêtée, la clé restera sans table de partitions.",
                     Style::normal, &couleur_alerte);
    else
        dessin.texte("La clé n’a pas encore été touchée.");
    // Échap garde l'installation en cours : le choix sans perte, comme « Annuler » ailleurs.
    const bool echap = ImGui::IsKeyPressedMap(ImGuiKey_Escape, false);
    if (dessin.bouton("Continuer l’installation", true) || echap) {
        arret_ouvert = false;
        fermeture_en_attente_ = false;
    }
    ImGui::SameLine();
    if (dessin.bouton("Arrêter l’installation", true, Style::fort, &couleur_alerte))
        arreter_installation();
    ImGui::End();
}

}  // namespace velmora::interface
