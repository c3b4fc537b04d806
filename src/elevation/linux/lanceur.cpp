#include "elevation/linux/lanceur.hpp"

#include "plateforme/processus.hpp"

namespace velmora::elevation {

Resultat<plateforme::Processus> demarrer_installateur_linux(
    const ChaineSysteme& executable, const std::string& texte_demande, bool direct,
    const std::vector<ChaineSysteme>& dossiers) {
    // Des arguments séparés, sans interpréteur : rien n'est recollé ni réinterprété.
    plateforme::Commande commande;
    commande.arguments = {depuis_utf8("--interne"), depuis_utf8(texte_demande)};
    if (direct) {
        commande.programme = executable;
    } else {
        auto pkexec = plateforme::trouver_programme(dossiers, "pkexec");
        if (!pkexec) return echec(std::string(message_droits_refuses));
        commande.programme = std::move(*pkexec);
        commande.arguments.insert(commande.arguments.begin(), executable);
    }
    auto processus = plateforme::demarrer_programme(commande);
    if (!processus) {
        return echec("Impossible d’ouvrir la demande de droits administrateur (" +
                     processus.message() + ").");
    }
    return processus;
}

Lanceur lanceur_linux(std::vector<ChaineSysteme> dossiers, std::optional<bool> administrateur) {
    return [dossiers = std::move(dossiers), administrateur](
               const ChaineSysteme& executable,
               const std::string& texte_demande) -> Resultat<Lancement> {
        const bool direct = administrateur.value_or(plateforme::est_administrateur());
        auto processus = demarrer_installateur_linux(executable, texte_demande, direct, dossiers);
        if (!processus) return processus.echec();
        if (direct) return Lancement{std::move(*processus), message_installateur_arrete, true};
        return Lancement{std::move(*processus)};
    };
}

}  // namespace velmora::elevation
