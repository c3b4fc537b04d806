#include "disques/windows/enregistrements.hpp"

#include "commun/json_enregistrement.hpp"

namespace velmora::disques {

namespace {

// Ligne de la requête des disques ; elle n'est que lue.
constexpr auto description_entree = json::decrire<Entree>(
    "struct Entree", json::champ<&Entree::Number>("Number"),
    json::champ<&Entree::FriendlyName>("FriendlyName", false), json::champ<&Entree::Size>("Size"),
    json::champ<&Entree::LogicalSectorSize>("LogicalSectorSize"),
    json::champ<&Entree::Path>("Path", false), json::champ<&Entree::UniqueId>("UniqueId", false));

}  // namespace

Resultat<std::vector<Entree>> lire_entrees(std::string_view texte) {
    json::Lecteur l(texte);
    std::vector<Entree> entrees;
    const bool ok = l.sequence("a sequence", [&] {
        // En cas de faute, la liste entière est abandonnée : lire sur place suffit.
        return json::lire(l, description_entree, entrees.emplace_back());
    }) && l.fin();
    if (!ok) return echec(l.message());
    return entrees;
}

Resultat<std::vector<std::string>> lire_chemins_volumes(std::string_view texte) {
    json::Lecteur l(texte);
    std::vector<std::string> chemins;
    const bool ok = l.sequence("a sequence", [&] {
        std::string s;
        if (!l.chaine(s)) return false;
        chemins.push_back(std::move(s));
        return true;
    }) && l.fin();
    if (!ok) return echec(l.message());
    return chemins;
}

}  // namespace velmora::disques
