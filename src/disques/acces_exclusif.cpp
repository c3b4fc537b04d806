#include <algorithm>
#include <string>

#include "disques/disques.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::disques {

namespace {

// Ouvre, verrouille et démonte un volume ; en cas d'échec, sa poignée est déjà fermée.
Resultat<std::unique_ptr<plateforme::Volume>> prendre_volume(SourceDisques& source,
                                                             plateforme::AccesPeripheriques& acces,
                                                             std::string_view nom) {
    auto chemin = source.chemin_volume(nom);
    if (!chemin) return chemin.echec();
    auto volume = acces.ouvrir_volume(*chemin);
    if (!volume) return source.refus_ouverture_volume(nom, volume.echec());
    if (auto r = verrouiller_patiemment(acces, **volume); !r) return r.echec();
    if (auto r = acces.demonter(**volume); !r) return source.refus_demontage(nom, r.echec());
    return std::move(*volume);
}

}  // namespace

Succes verifier_cle_selectionnee(const Disque& disque, const Inventaire& inventaire) {
    auto disques = inventaire();
    if (!disques) return disques.echec();
    const auto trouve = std::find(disques->begin(), disques->end(), disque);
    if (trouve == disques->end()) {
        return echec("La clé sélectionnée a changé. Actualise la liste des disques.");
    }
    if (trouve->secteur != secteur_requis) {
        return echec("Cette image nécessite une clé à secteurs logiques de 512 octets.");
    }
    return {};
}

Succes verifier_cle_selectionnee(const Disque& disque, SourceDisques& source) {
    return verifier_cle_selectionnee(disque, [&source] { return source.lister(); });
}

Succes verrouiller_patiemment(plateforme::AccesPeripheriques& acces, plateforme::Volume& volume) {
    auto r = acces.verrouiller(volume);
    for (auto attendu = std::chrono::milliseconds{0}; !r && attendu < patience_verrou;
         attendu += intervalle_verrou) {
        acces.patienter(intervalle_verrou);
        r = acces.verrouiller(volume);
    }
    if (!r) return echec(r.message() + std::string(conseil_verrou));
    return {};
}

Echec conseiller_si_occupe(Echec e) {
    if (plateforme::code_occupe(e.code_systeme)) e.message += conseil_verrou;
    return e;
}

AccesExclusif& AccesExclusif::operator=(AccesExclusif&& autre) noexcept {
    if (this != &autre) {
        fermer();
        volumes = std::move(autre.volumes);
        disque_physique = std::move(autre.disque_physique);
    }
    return *this;
}

AccesExclusif::~AccesExclusif() {
    fermer();
}

void AccesExclusif::fermer() {
    // Le disque brut d'abord : fermer un volume libère son verrou, et plus rien ne doit
    // écrire sur la clé à ce moment-là.
    disque_physique.reset();
    for (auto& v : volumes) v.reset();
    volumes.clear();
}

Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque, SourceDisques& source,
                                             plateforme::AccesPeripheriques& acces,
                                             const Verification& verifier) {
    if (auto r = verifier(disque); !r) return r.echec();
    // Lu seulement une fois la clé retrouvée dans l'inventaire ; rien d'autre que le disque
    // brut que nomme la source n'est ouvert, même venu d'un inventaire.
    auto brut = source.chemin_disque(disque);
    if (!brut) return brut.echec();
    auto noms = source.volumes(disque);
    if (!noms) return noms.echec();

    // À chaque échec, `pris` se ferme en sortant : disque brut, puis volumes dans l'ordre.
    AccesExclusif pris;
    for (const auto& nom : *noms) {
        auto volume = prendre_volume(source, acces, nom);
        if (!volume) return volume.echec();
        pris.volumes.push_back(std::move(*volume));
    }
    if (auto r = verifier(disque); !r) return r.echec();
    auto ouvert = acces.ouvrir_disque(*brut);
    if (!ouvert) return source.refus_disque(disque, ouvert.echec());
    pris.disque_physique = std::move(*ouvert);
    if (auto r = verifier(disque); !r) return r.echec();
    return pris;
}

Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque, SourceDisques& source,
                                             plateforme::AccesPeripheriques& acces) {
    return ouvrir_cle_exclusive(disque, source, acces, [&source](const Disque& d) {
        return verifier_cle_selectionnee(d, source);
    });
}

}  // namespace velmora::disques
