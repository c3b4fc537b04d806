// Inventaire des disques USB éligibles, et accès exclusif à la clé choisie.
#pragma once

#include <memory>
#include <vector>

#include "commun/resultat.hpp"
#include "disques/disque.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::disques {

// Les disques USB éligibles, dans l'ordre de la requête ; vide n'est pas un échec.
Resultat<std::vector<Disque>> lister_disques();

// Les volumes verrouillés et démontés, puis le disque brut ; fermer le disque d'abord.
struct AccesExclusif {
    std::vector<std::unique_ptr<plateforme::Volume>> volumes;
    std::unique_ptr<plateforme::Peripherique> disque_physique;
};

Succes verifier_cle_selectionnee(const Disque& disque);
Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque,
                                             plateforme::AccesPeripheriques& acces);

}  // namespace velmora::disques
