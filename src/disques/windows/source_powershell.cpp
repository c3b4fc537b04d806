#include <string>

#include "disques/windows/powershell.hpp"
#include "disques/windows/scripts.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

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

Resultat<std::vector<Disque>> SourcePowershell::lister() {
    return lister_disques(reglages_);
}

Resultat<ChaineSysteme> SourcePowershell::chemin_disque(const Disque& disque) {
    const auto numero = lire_numero_disque(disque.identifiant);
    if (!numero) return echec("Numéro de disque Windows invalide.");
    return depuis_utf8("\\\\.\\PhysicalDrive" + std::to_string(*numero));
}

Resultat<std::vector<std::string>> SourcePowershell::volumes(const Disque& disque) {
    const auto numero = lire_numero_disque(disque.identifiant);
    if (!numero) return echec("Numéro de disque Windows invalide.");
    return recenser_volumes(*numero);
}

Resultat<ChaineSysteme> SourcePowershell::chemin_volume(std::string_view volume) {
    if (!est_chemin_volume(volume)) return echec("Identifiant de volume Windows invalide.");
    // Sans la barre finale, le chemin GUID nomme le volume et non son dossier racine.
    while (!volume.empty() && volume.back() == '\\') volume.remove_suffix(1);
    return depuis_utf8(volume);
}

Echec SourcePowershell::refus_ouverture_volume(std::string_view, Echec refus) {
    return conseiller_si_occupe(std::move(refus));
}

Echec SourcePowershell::refus_disque(const Disque&, Echec refus) {
    return conseiller_si_occupe(std::move(refus));
}

}  // namespace velmora::disques
