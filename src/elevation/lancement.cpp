#include <memory>
#include <system_error>
#include <thread>

#include "elevation/canal.hpp"
#include "elevation/elevation.hpp"
#include "elevation/lancement_linux.hpp"
#include "elevation/scripts.hpp"
#include "plateforme/moteur.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

namespace velmora::elevation {

namespace {

Resultat<plateforme::Processus> demarrer_powershell(const ChaineSysteme& executable,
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
    return processus;
}

// Tant que PowerShell tourne et que la limite n'est pas dépassée (la limite exacte attend
// encore), l'attente continue. Le temps ne compte pas pendant qu'une connexion du bon pair
// montre son nonce : un déluge qui retarde sa lecture ne fait pas expirer la demande.
RegleAttente regle_attente(plateforme::Processus& powershell, std::chrono::milliseconds limite,
                           Horloge& horloge,
                           std::string_view message_fin = message_droits_refuses) {
    return [&powershell, &horloge, dernier = horloge.maintenant(),
            ecoule = std::chrono::steady_clock::duration::zero(), limite,
            message_fin](const TourAttente& tour) mutable -> std::optional<std::string> {
        auto termine = powershell.est_termine();
        if (!termine) return termine.message();
        if (*termine) return std::string(message_fin);
        const auto maintenant = horloge.maintenant();
        if (!tour.pair_en_lecture) ecoule += maintenant - dernier;
        dernier = maintenant;
        if (ecoule <= limite) return std::nullopt;
        // Une invite laissée sans réponse ne doit pas survivre à la demande.
        (void)powershell.terminer();
        (void)powershell.attendre();
        return std::string(message_delai_expire);
    };
}

// Attend la fin du lanceur sur un fil détaché, qui libère ensuite ses poignées.
void attendre_en_fond(std::unique_ptr<plateforme::Processus> lanceur) {
    try {
        std::thread([p = std::move(lanceur)] { (void)p->attendre(); }).detach();
    } catch (const std::system_error&) {
        // Sans fil, les poignées sont simplement libérées.
    }
}

}  // namespace

Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements,
                           std::chrono::milliseconds limite, PartAnnulation annulation) {
    ReglagesLancement reglages;
    reglages.limite = limite;
    reglages.annulation = std::move(annulation);
    return lancer_installateur(chemin, disque, confirmation, evenements, reglages);
}

Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements,
                           const ReglagesLancement& reglages) {
    auto canal = ouvrir_canal();
    if (!canal) return canal.echec();
    const installateur::Demande demande{chemin, disque, confirmation, canal->adresse, canal->nonce};
    auto texte = installateur::encoder_demande(demande);
    if (!texte) return texte.echec();
    auto executable = reglages.executable ? Resultat<ChaineSysteme>(*reglages.executable)
                                          : plateforme::chemin_executable();
    if (!executable) return executable.echec();
    std::string_view message_fin = message_droits_refuses;
    bool lanceur_installateur = false;  // root sous Linux : l'installateur lancé directement
    auto processus = [&]() -> Resultat<plateforme::Processus> {
        if (plateforme::moteur_systeme() != plateforme::Moteur::noyau_linux) {
            return demarrer_powershell(*executable, *texte);
        }
        const bool direct = reglages.administrateur.value_or(plateforme::est_administrateur());
        if (direct) message_fin = message_installateur_arrete;
        lanceur_installateur = direct;
        return demarrer_linux(*executable, *texte, direct, reglages.dossiers_systeme);
    }();
    if (!processus) return processus.echec();

    // Le lanceur : PowerShell, pkexec, ou l'installateur lui-même pour root.
    auto lanceur = std::make_unique<plateforme::Processus>(std::move(*processus));
    auto options = reglages.canal;
    if (reglages.annulation) options.annulation = reglages.annulation;
    Horloge& horloge = options.horloge ? *options.horloge : horloge_systeme();
    auto suivi =
        suivre_canal(std::move(canal->ecouteur), canal->nonce, evenements,
                     regle_attente(*lanceur, reglages.limite, horloge, message_fin), options);
    if (!suivi && options.annulation && options.annulation->demandee()) {
        // Annulée : l'invite s'arrête, sans que la fenêtre attende (pkexec, devenu root, refuse
        // l'arrêt ; le fil le recueillera). L'installateur lui-même n'est jamais tué : au milieu
        // d'une écriture, il voit la connexion fermée et s'arrête par le chemin des échecs.
        if (!lanceur_installateur) (void)lanceur->terminer();
        attendre_en_fond(std::move(lanceur));
        return suivi;
    }
    if (!suivi) return suivi;  // les poignées sont libérées sans arrêter le lanceur
    // Le lanceur attend encore la fin de l'installateur : un fil détaché l'attend à notre place.
    attendre_en_fond(std::move(lanceur));
    return {};
}

void tache_installation(ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements, PartAnnulation annulation) {
    ReglagesLancement reglages;
    reglages.annulation = std::move(annulation);
    tache_installation_reglee(std::move(chemin), std::move(disque), std::move(confirmation),
                              std::move(evenements), std::move(reglages));
}

void tache_installation_reglee(ChaineSysteme chemin, disques::Disque disque,
                               std::string confirmation,
                               Emetteur<installateur::Evenement> evenements,
                               ReglagesLancement reglages) {
    auto fait = lancer_installateur(chemin, disque, confirmation, evenements, reglages);
    // Un seul événement final : le refus propre au lancement, sinon celui de l'installateur.
    if (!fait) evenements.envoyer(installateur::Refuse{fait.message()});
}

}  // namespace velmora::elevation
