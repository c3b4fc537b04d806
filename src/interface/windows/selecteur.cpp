#include "interface/windows/selecteur.hpp"

#include "commun/texte.hpp"
#include "interface/windows/scripts.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

namespace velmora::interface {

namespace {
Echec indisponible(const std::string& cause) {
    return echec("Le sélecteur de fichiers est indisponible (" + cause +
                 "). Colle le chemin ou glisse l’image.");
}
}  // namespace

Resultat<std::optional<std::string>> choisir_image_powershell() {
    plateforme::ScriptPowershell script;
    script.texte = script_selecteur;
    script.drapeaux = plateforme::creer_sans_fenetre;
    script.mode = plateforme::ModePowershell::dialogue;
    auto commande = plateforme::commande_powershell(script);
    if (!commande) return indisponible(commande.message());
    auto execution = plateforme::executer_programme(*commande);
    if (!execution) return indisponible(execution.message());
    if (!execution->termine) return std::optional<std::string>();  // sans délai : n'arrive pas
    const auto& sortie = *execution->termine;
    std::string chemin = utf8_avec_remplacement(sortie.sortie);
    // Seuls les sauts de ligne finals partent : un blanc en fin de nom fait partie du chemin.
    while (!chemin.empty() && (chemin.back() == '\r' || chemin.back() == '\n')) chemin.pop_back();
    if (sortie.code != 0 || chemin.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(chemin));
}

}  // namespace velmora::interface
