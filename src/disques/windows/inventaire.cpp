#include <algorithm>
#include <string>

#include "disques/windows/powershell.hpp"
#include "disques/windows/scripts.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

namespace velmora::disques {

namespace {

constexpr std::string_view nom_powershell = "powershell.exe";

std::string texte_delai(std::chrono::milliseconds delai) {
    const auto secondes =
        std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(delai).count());
    return std::to_string(secondes) + (secondes == 1 ? " seconde" : " secondes");
}

Disque vers_disque(const Entree& e) {
    return Disque{"PhysicalDrive" + std::to_string(e.Number),
                  e.FriendlyName.value_or("Support USB"), e.Size, e.LogicalSectorSize,
                  *e.Path + ":" + e.UniqueId.value_or("")};
}

}  // namespace

std::vector<Disque> retenir_disques(const std::vector<Entree>& entrees) {
    std::vector<Disque> disques;
    for (const auto& e : entrees) {
        if (!e.Path || e.Path->empty() || e.Size == 0) continue;
        disques.push_back(vers_disque(e));
    }
    return disques;
}

Resultat<std::vector<Disque>> lister_disques(const ReglagesInventaire& reglages) {
    // Aucune variable du script, aucun drapeau : le programme partage la console de l'appelant.
    plateforme::ScriptPowershell script;
    script.texte = script_inventaire;
    script.programme = reglages.programme;
    auto commande = plateforme::commande_powershell(script);
    if (!commande) {
        return echec(std::string(nom_powershell) + " est indisponible (" + commande.message() +
                     ").");
    }
    auto execution = plateforme::executer_programme(*commande, reglages.delai);
    if (!execution) {
        return echec(std::string(nom_powershell) + " est indisponible (" + execution.message() +
                     ").");
    }
    if (!execution->termine) {
        return echec(std::string(nom_powershell) + " n’a pas répondu dans le délai de " +
                     texte_delai(reglages.delai) + ".");
    }
    const auto& fin = *execution->termine;
    if (fin.code != 0) {
        const std::string detail = utf8_avec_remplacement(fin.erreur);
        return echec(std::string(nom_powershell) + " : " + std::string(rogner_espaces(detail)));
    }
    auto entrees = lire_entrees(fin.sortie);
    if (!entrees) return entrees.echec();
    return retenir_disques(*entrees);
}

}  // namespace velmora::disques
