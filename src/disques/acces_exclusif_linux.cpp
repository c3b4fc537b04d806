#include "disques/noyau_linux.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::disques {

namespace {

// Un fichier ouvert sur la partition l'empêche d'être démontée : l'utilisateur doit savoir
// laquelle, et quoi faire.
Echec refus_demontage(const std::string& point, const Succes& r) {
    if (plateforme::code_occupe(r.code_systeme())) {
        return echec("La partition montée sur " + point + " est utilisée par un programme (" +
                     r.message() + ")." + std::string(conseil_verrou));
    }
    return echec("La partition montée sur " + point + " n’a pas pu être démontée (" + r.message() +
                 ").");
}

}  // namespace

Resultat<AccesExclusif> ouvrir_cle_exclusive_linux(const Disque& disque,
                                                   plateforme::AccesPeripheriques& acces,
                                                   const Verification& verifier,
                                                   const RacinesNoyau& racines) {
    if (auto r = verifier(disque); !r) return r.echec();
    // Rien d'autre qu'un nœud de /dev n'est ouvert, même venu d'un inventaire.
    if (!est_chemin_disque_linux(disque.identifiant)) {
        return echec("Chemin de disque Linux invalide.");
    }
    auto points = points_de_montage(std::string_view(disque.identifiant).substr(5), racines);
    if (!points) return points.echec();

    // À chaque échec, `pris` se ferme en sortant ; ce qui est démonté le reste.
    AccesExclusif pris;
    for (const auto& point : *points) {
        auto volume = acces.ouvrir_volume(depuis_utf8(point));
        if (!volume) return volume.echec();
        if (auto r = acces.verrouiller(**volume); !r) return r.echec();
        if (auto r = acces.demonter(**volume); !r) return refus_demontage(point, r);
        pris.volumes.push_back(std::move(*volume));
    }
    if (auto r = verifier(disque); !r) return r.echec();
    // O_EXCL : tant que nous le tenons, personne ne peut remonter une partition de la clé.
    auto brut = acces.ouvrir_disque(depuis_utf8(disque.identifiant));
    if (!brut) {
        if (!plateforme::code_occupe(brut.code_systeme())) return brut.echec();
        return echec("La clé " + disque.identifiant + " est utilisée par un programme (" +
                     brut.message() + ")." + std::string(conseil_verrou));
    }
    pris.disque_physique = std::move(*brut);
    if (auto r = verifier(disque); !r) return r.echec();
    return pris;
}

}  // namespace velmora::disques
