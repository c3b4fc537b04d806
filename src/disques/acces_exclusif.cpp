#include <string>

#include "disques/disques.hpp"
#include "disques/noyau_linux.hpp"
#include "disques/scripts.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/moteur.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::disques {

namespace {

bool est_hexa_ou_tiret(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

Resultat<std::vector<std::string>> recenser_volumes(std::uint32_t numero) {
    // Le numéro passe par l'environnement : le texte du script reste constant.
    plateforme::ScriptPowershell script;
    script.texte = script_volumes;
    script.environnement = {{"VELMORA_NUMERO", depuis_utf8(std::to_string(numero))}};
    auto commande = plateforme::commande_powershell(script);
    if (!commande) return commande.echec();
    auto execution = plateforme::executer_programme(*commande);
    if (!execution) return execution.echec();
    // Ce que le script a écrit sur l'erreur standard n'est pas montré.
    if (!execution->termine || execution->termine->code != 0) {
        return echec("Les volumes de la clé n’ont pas pu être recensés.");
    }
    return lire_chemins_volumes(execution->termine->sortie);
}

// Ouvre, verrouille et démonte un volume ; en cas d'échec, sa poignée est déjà fermée.
Resultat<std::unique_ptr<plateforme::Volume>> prendre_volume(plateforme::AccesPeripheriques& acces,
                                                             std::string chemin) {
    if (!est_chemin_volume(chemin)) return echec("Identifiant de volume Windows invalide.");
    // Sans la barre finale, le chemin GUID nomme le volume et non son dossier racine.
    while (!chemin.empty() && chemin.back() == '\\') chemin.pop_back();
    auto volume = acces.ouvrir_volume(ChaineSysteme{chemin});
    if (!volume) return conseiller_si_occupe(volume.echec());
    if (auto r = verrouiller_patiemment(acces, **volume); !r) return r.echec();
    if (auto r = acces.demonter(**volume); !r) return r.echec();
    return std::move(*volume);
}

}  // namespace

std::optional<std::uint32_t> lire_numero_disque(std::string_view identifiant) {
    constexpr std::string_view prefixe = "PhysicalDrive";
    if (identifiant.substr(0, prefixe.size()) != prefixe) return std::nullopt;
    std::string_view chiffres = identifiant.substr(prefixe.size());
    if (!chiffres.empty() && chiffres.front() == '+') chiffres.remove_prefix(1);
    if (chiffres.empty()) return std::nullopt;
    std::uint64_t valeur = 0;
    for (const char c : chiffres) {
        if (c < '0' || c > '9') return std::nullopt;
        valeur = valeur * 10 + static_cast<std::uint64_t>(c - '0');
        if (valeur > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(valeur);
}

bool est_chemin_volume(std::string_view chemin) {
    constexpr std::string_view debut_guid = "\\\\?\\Volume{";
    if (chemin.size() == 49 && chemin.substr(0, debut_guid.size()) == debut_guid &&
        chemin.substr(47) == "}\\") {
        for (const char c : chemin.substr(debut_guid.size(), 36)) {
            if (!est_hexa_ou_tiret(c)) return false;
        }
        return true;
    }
    return chemin.size() == 6 && chemin.substr(0, 4) == "\\\\.\\" && chemin[4] >= 'A' &&
           chemin[4] <= 'Z' && chemin[5] == ':';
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

Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque,
                                             plateforme::AccesPeripheriques& acces,
                                             const Verification& verifier) {
    if (auto r = verifier(disque); !r) return r.echec();
    // Lu seulement une fois la clé retrouvée dans l'inventaire.
    const auto numero = lire_numero_disque(disque.identifiant);
    if (!numero) return echec("Numéro de disque Windows invalide.");
    auto chemins = recenser_volumes(*numero);
    if (!chemins) return chemins.echec();

    // À chaque échec, `pris` se ferme en sortant : disque brut, puis volumes dans l'ordre.
    AccesExclusif pris;
    for (const auto& chemin : *chemins) {
        auto volume = prendre_volume(acces, chemin);
        if (!volume) return volume.echec();
        pris.volumes.push_back(std::move(*volume));
    }
    if (auto r = verifier(disque); !r) return r.echec();
    auto brut = acces.ouvrir_disque(depuis_utf8("\\\\.\\PhysicalDrive" + std::to_string(*numero)));
    if (!brut) return conseiller_si_occupe(brut.echec());
    pris.disque_physique = std::move(*brut);
    if (auto r = verifier(disque); !r) return r.echec();
    return pris;
}

Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque,
                                             plateforme::AccesPeripheriques& acces) {
    if (plateforme::moteur_systeme() == plateforme::Moteur::noyau_linux) {
        return ouvrir_cle_exclusive_linux(
            disque, acces, [](const Disque& d) { return verifier_cle_selectionnee(d); });
    }
    return ouvrir_cle_exclusive(disque, acces,
                                [](const Disque& d) { return verifier_cle_selectionnee(d); });
}

}  // namespace velmora::disques
