#include <memory>
#include <system_error>
#include <thread>

#include "elevation/canal.hpp"
#include "elevation/elevation.hpp"
#include "plateforme/processus.hpp"

namespace velmora::elevation {

namespace {

// Tant que le lanceur tourne et que la limite n'est pas dépassée (la limite exacte attend
// encore), l'attente continue. Le temps ne compte pas pendant qu'une connexion du bon pair
// montre son nonce : un déluge qui retarde sa lecture ne fait pas expirer la demande.
RegleAttente regle_attente(plateforme::Processus& lanceur, std::chrono::milliseconds limite,
                           Horloge& horloge,
                           std::string_view message_fin = message_droits_refuses) {
    return [&lanceur, &horloge, dernier = horloge.maintenant(),
            ecoule = std::chrono::steady_clock::duration::zero(), limite,
            message_fin](const TourAttente& tour) mutable -> std::optional<std::string> {
        auto termine = lanceur.est_termine();
        if (!termine) return termine.message();
        if (*termine) return std::string(message_fin);
        const auto maintenant = horloge.maintenant();
        if (!tour.pair_en_lecture) ecoule += maintenant - dernier;
        dernier = maintenant;
        if (ecoule <= limite) return std::nullopt;
        // Une invite laissée sans réponse ne doit pas survivre à la demande.
        (void)lanceur.terminer();
        (void)lanceur.attendre();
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
                           Emetteur<installateur::Evenement>& evenements, const Lanceur& lanceur,
                           std::chrono::milliseconds limite, PartAnnulation annulation) {
    ReglagesLancement reglages;
    reglages.limite = limite;
    reglages.annulation = std::move(annulation);
    return lancer_installateur(chemin, disque, confirmation, evenements, lanceur, reglages);
}

Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements, const Lanceur& lanceur,
                           const ReglagesLancement& reglages) {
    auto canal = ouvrir_canal();
    if (!canal) return canal.echec();
    const installateur::Demande demande{chemin, disque, confirmation, canal->adresse, canal->nonce};
    auto texte = installateur::encoder_demande(demande);
    if (!texte) return texte.echec();
    auto executable = reglages.executable ? Resultat<ChaineSysteme>(*reglages.executable)
                                          : plateforme::chemin_executable();
    if (!executable) return executable.echec();
    // Le lanceur : PowerShell, pkexec, ou l'installateur lui-même pour root.
    auto lancement = lanceur(*executable, *texte);
    if (!lancement) return lancement.echec();
    auto processus = std::make_unique<plateforme::Processus>(std::move(lancement->processus));
    auto options = reglages.canal;
    if (reglages.annulation) options.annulation = reglages.annulation;
    Horloge& horloge = options.horloge ? *options.horloge : horloge_systeme();
    auto suivi = suivre_canal(
        std::move(canal->ecouteur), canal->nonce, evenements,
        regle_attente(*processus, reglages.limite, horloge, lancement->message_fin), options);
    if (!suivi && options.annulation && options.annulation->demandee()) {
        // Annulée : l'invite s'arrête, sans que la fenêtre attende (pkexec, devenu root, refuse
        // l'arrêt ; le fil le recueillera). L'installateur lui-même n'est jamais tué : au milieu
        // d'une écriture, il voit la connexion fermée et s'arrête par le chemin des échecs.
        if (!lancement->installateur) (void)processus->terminer();
        attendre_en_fond(std::move(processus));
        return suivi;
    }
    if (!suivi) return suivi;  // les poignées sont libérées sans arrêter le lanceur
    // Le lanceur attend encore la fin de l'installateur : un fil détaché l'attend à notre place.
    attendre_en_fond(std::move(processus));
    return {};
}

void tache_installation(ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements, Lanceur lanceur,
                        PartAnnulation annulation) {
    ReglagesLancement reglages;
    reglages.annulation = std::move(annulation);
    tache_installation_reglee(std::move(chemin), std::move(disque), std::move(confirmation),
                              std::move(evenements), std::move(lanceur), std::move(reglages));
}

void tache_installation_reglee(ChaineSysteme chemin, disques::Disque disque,
                               std::string confirmation,
                               Emetteur<installateur::Evenement> evenements, Lanceur lanceur,
                               ReglagesLancement reglages) {
    auto fait = lancer_installateur(chemin, disque, confirmation, evenements, lanceur, reglages);
    // Un seul événement final : le refus propre au lancement, sinon celui de l'installateur.
    if (!fait) evenements.envoyer(installateur::Refuse{fait.message()});
}

}  // namespace velmora::elevation
