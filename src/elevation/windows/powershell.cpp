#include "elevation/windows/powershell.hpp"

#include "elevation/windows/scripts.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

namespace velmora::elevation {

Resultat<Lancement> lancer_par_powershell(const ChaineSysteme& executable,
                                          const std::string& texte_demande) {
    const auto message = [](const std::string& cause) {
        return echec("Impossible d’ouvrir la demande de droits administrateur (" + cause + ").");
    };
    plateforme::ScriptPowershell script;
    script.texte = script_elevation;
    script.environnement = {{"VELMORA_EXECUTABLE", executable},
                            {"VELMORA_DEMANDE", depuis_utf8(texte_demande)}};
    script.drapeaux = plateforme::creer_sans_fenetre;
    auto commande = plateforme::commande_powershell(script);
    if (!commande) return message(commande.message());
    auto processus = plateforme::demarrer_programme(*commande);
    if (!processus) return message(processus.message());
    return Lancement{std::move(*processus)};
}

}  // namespace velmora::elevation
