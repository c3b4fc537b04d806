#include "disques/enregistrements.hpp"

#include "commun/json.hpp"

namespace velmora::disques {

namespace {

constexpr json::Champ champs_entree[] = {
    {"Number", true}, {"FriendlyName", false}, {"Size", true}, {"LogicalSectorSize", true},
    {"Path", false},  {"UniqueId", false},
};

bool lire_entree(json::Lecteur& l, Entree& e) {
    return l.structure("struct Entree", champs_entree, [&](std::size_t i) {
        switch (i) {
            case 0:
                return l.u32(e.Number);
            case 1:
                return l.option_chaine(e.FriendlyName);
            case 2:
                return l.u64(e.Size);
            case 3:
                return l.u32(e.LogicalSectorSize);
            case 4:
                return l.option_chaine(e.Path);
            default:
                return l.option_chaine(e.UniqueId);
        }
    });
}

}  // namespace

Resultat<std::vector<Entree>> lire_entrees(std::string_view texte) {
    json::Lecteur l(texte);
    std::vector<Entree> entrees;
    const bool ok = l.sequence("a sequence", [&] {
        // En cas de faute, la liste entière est abandonnée : lire sur place suffit.
        return lire_entree(l, entrees.emplace_back());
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
