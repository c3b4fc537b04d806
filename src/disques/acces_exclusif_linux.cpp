#include "disques/noyau_linux.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::disques {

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
        if (auto r = acces.demonter(**volume); !r) return r.echec();
        pris.volumes.push_back(std::move(*volume));
    }
    if (auto r = verifier(disque); !r) return r.echec();
    // O_EXCL : tant que nous le tenons, personne ne peut remonter une partition de la clé.
    auto brut = acces.ouvrir_disque(depuis_utf8(disque.identifiant));
    if (!brut) return brut.echec();
    pris.disque_physique = std::move(*brut);
    if (auto r = verifier(disque); !r) return r.echec();
    return pris;
}

}  // namespace velmora::disques
