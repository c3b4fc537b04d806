#include "disques/disques.hpp"
#include "elevation/elevation.hpp"
#include "interface/application.hpp"
#include "interface/selecteur.hpp"

namespace velmora::interface {

Taches taches_systeme() {
    Taches t;
    t.inventaire = [] { return disques::lister_disques(); };
    t.selecteur = [] { return choisir_image(); };
    t.installation = elevation::tache_installation;
    return t;
}

}  // namespace velmora::interface
