#include "interface/linux/selecteur.hpp"

#include "plateforme/processus.hpp"

namespace velmora::interface {

namespace {

Echec indisponible(const std::string& cause) {
    return echec("Le sélecteur de fichiers est indisponible (" + cause +
                 "). Colle le chemin ou glisse l’image.");
}

std::optional<plateforme::Commande> commande_selecteur(const std::vector<ChaineSysteme>& dossiers) {
    plateforme::Commande commande;
    if (auto zenity = plateforme::trouver_programme(dossiers, "zenity")) {
        commande.programme = std::move(*zenity);
        commande.arguments = {
            depuis_utf8("--file-selection"),
            depuis_utf8("--file-filter=" + std::string(filtre_image) + " | *.img.gz")};
        return commande;
    }
    if (auto kdialog = plateforme::trouver_programme(dossiers, "kdialog")) {
        commande.programme = std::move(*kdialog);
        const auto depart = plateforme::variable_environnement("HOME");
        commande.arguments = {depuis_utf8("--getopenfilename"),
                              depart && !depart->octets.empty() ? *depart : depuis_utf8("."),
                              depuis_utf8(filtre_image)};
        return commande;
    }
    return std::nullopt;
}

}  // namespace

Resultat<std::optional<std::string>> choisir_image_linux(
    const std::vector<ChaineSysteme>& dossiers) {
    const auto commande = commande_selecteur(dossiers);
    if (!commande) return indisponible(std::string(cause_sans_selecteur));
    auto execution = plateforme::executer_programme(*commande);
    if (!execution) return indisponible(execution.message());
    if (!execution->termine) return std::optional<std::string>();
    const auto& sortie = *execution->termine;
    std::string chemin = utf8_avec_remplacement(sortie.sortie);
    // Seul le saut de ligne final part : un blanc en fin de nom fait partie du chemin.
    if (!chemin.empty() && chemin.back() == '\n') chemin.pop_back();
    // Annulé (code 1), ou fermé sans réponse : rien de choisi.
    if (sortie.code != 0 || chemin.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(chemin));
}

}  // namespace velmora::interface
