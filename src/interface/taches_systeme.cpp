#include "disques/disques.hpp"
#include "disques/ejection.hpp"
#include "elevation/elevation.hpp"
#include "interface/application.hpp"
#include "interface/selecteur.hpp"
#include "plateforme/chemins.hpp"

namespace velmora::interface {

Taches taches_systeme() {
    Taches t;
    t.inventaire = [] { return disques::lister_disques(); };
    t.selecteur = [] { return choisir_image(); };
    t.installation = [](ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements, PartAnnulation annulation) {
        // Avant la demande de droits : un chemin que l'installateur élevé ne trouverait pas
        // est refusé ici, en clair.
        auto pour_installateur = plateforme::chemin_pour_installateur(chemin);
        if (!pour_installateur) {
            evenements.envoyer(installateur::Refuse{pour_installateur.message()});
            return;
        }
        elevation::tache_installation(std::move(*pour_installateur), std::move(disque),
                                      std::move(confirmation), std::move(evenements),
                                      std::move(annulation));
    };
    t.ejection = [](disques::Disque disque) { return disques::ejecter_cle(disque); };
    t.surveillance = [](std::function<void()> signaler) {
        return plateforme::surveiller_disques(std::move(signaler));
    };
    return t;
}

}  // namespace velmora::interface
