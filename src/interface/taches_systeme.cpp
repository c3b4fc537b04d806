#include "disques/disques.hpp"
#include "elevation/elevation.hpp"
#include "interface/application.hpp"
#include "interface/interface.hpp"
#include "plateforme/chemins.hpp"

namespace velmora::interface {

Taches taches_systeme(const PartiesSysteme& parties) {
    Taches t;
    t.inventaire = [&source = parties.source] { return source.lister(); };
    t.selecteur = parties.selecteur;
    t.installation = [lanceur = parties.lanceur](ChaineSysteme chemin, disques::Disque disque,
                                                 std::string confirmation,
                                                 Emetteur<installateur::Evenement> evenements) {
        // Avant la demande de droits : un chemin que l'installateur élevé ne trouverait pas
        // est refusé ici, en clair.
        auto pour_installateur = plateforme::chemin_pour_installateur(chemin);
        if (!pour_installateur) {
            evenements.envoyer(installateur::Refuse{pour_installateur.message()});
            return;
        }
        elevation::tache_installation(std::move(*pour_installateur), std::move(disque),
                                      std::move(confirmation), std::move(evenements), lanceur);
    };
    return t;
}

}  // namespace velmora::interface
