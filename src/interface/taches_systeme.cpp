#include "disques/disques.hpp"
#include "elevation/elevation.hpp"
#include "interface/application.hpp"

namespace velmora::interface {

Taches taches_systeme() {
    Taches t;
    t.inventaire = [] { return disques::lister_disques(); };
    // En attendant le sélecteur de fichiers du système.
    t.selecteur = [] {
        return ResultatSelecteur(
            echec("Le sélecteur de fichiers est indisponible. Colle le chemin ou glisse l’image."));
    };
    t.installation = elevation::tache_installation;
    return t;
}

}  // namespace velmora::interface
