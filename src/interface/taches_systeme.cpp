#include "disques/disques.hpp"
#include "disques/ejection.hpp"
#include "elevation/elevation.hpp"
#include "interface/application.hpp"
#include "interface/interface.hpp"
#include "plateforme/branchements.hpp"
#include "plateforme/chemins.hpp"

namespace velmora::interface {

Taches taches_systeme(const PartiesSysteme& parties) {
    Taches t;
    t.inventaire = [&source = parties.source] { return source.lister(); };
    t.selecteur = parties.selecteur;
    t.installation = [lanceur = parties.lanceur](
                         ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                         Emetteur<installateur::Evenement> evenements, PartAnnulation annulation) {
        // Avant la demande de droits : un chemin que l'installateur élevé ne trouverait pas
        // est refusé ici, en clair.
        auto pour_installateur = plateforme::chemin_pour_installateur(chemin);
        if (!pour_installateur) {
            evenements.envoyer(installateur::Refuse{pour_installateur.message()});
            return;
        }
        elevation::tache_installation(std::move(*pour_installateur), std::move(disque),
                                      std::move(confirmation), std::move(evenements), lanceur,
                                      std::move(annulation));
    };
    t.ejection = [ejection = parties.ejection](disques::Disque disque) { return ejection(disque); };
    t.surveillance = [](std::function<void()> signaler) {
        return plateforme::surveiller_disques(std::move(signaler));
    };
    return t;
}

}  // namespace velmora::interface
