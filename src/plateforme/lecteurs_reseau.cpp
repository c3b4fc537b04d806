// Les décisions communes aux deux systèmes : un chemin sur une lettre de lecteur que la
// session élevée ne voit pas (subst, lecteur réseau).
#include "plateforme/chemins.hpp"

namespace velmora::plateforme {

namespace {

bool sur_une_lettre(const std::string& s) {
    return s.size() >= 2 && s[1] == ':' &&
           ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Assez pour un subst d'un subst ; une boucle de cibles ne tourne pas sans fin.
constexpr int substitutions_max = 8;

}  // namespace

ChaineSysteme hors_lecteur_substitue(const ChaineSysteme& absolu,
                                     const std::function<std::optional<std::string>(char)>& cible) {
    constexpr std::string_view prefixe = "\\??\\";
    std::string s = absolu.octets;
    for (int tour = 0; tour < substitutions_max && sur_une_lettre(s); ++tour) {
        const auto c = cible(s[0]);
        // Un vrai volume se nomme \Device\… ; seul un lien DOS vers un chemin est un subst.
        if (!c || !c->starts_with(prefixe)) break;
        std::string vrai = c->substr(prefixe.size());
        if (vrai.starts_with("UNC\\")) {
            std::string partage = "\\\\";
            partage.append(vrai, 4);
            vrai = std::move(partage);
        }
        // Seul un dossier d'un lecteur ou d'un partage se remplace sans surprise.
        if (!sur_une_lettre(vrai) && !vrai.starts_with("\\\\")) break;
        while (!vrai.empty() && vrai.back() == '\\') vrai.pop_back();
        vrai.append(s.size() > 2 ? std::string_view(s).substr(2) : std::string_view("\\"));
        s = std::move(vrai);
    }
    return ChaineSysteme{std::move(s)};
}

Resultat<ChaineSysteme> hors_lecteur_reseau(const ChaineSysteme& absolu,
                                            const LecteursReseau& lecteurs) {
    const std::string& s = absolu.octets;
    if (!sur_une_lettre(s) || !lecteurs.est_reseau(s[0])) return absolu;
    auto universel = lecteurs.universel(absolu);
    if (universel) return universel;
    return echec("L’image est sur le lecteur réseau " + s.substr(0, 2) +
                 ", que l’installation lancée avec les droits administrateur ne voit pas (" +
                 universel.message() +
                 "). Copie l’image sur un disque local, ou donne son chemin réseau complet "
                 "(\\\\serveur\\partage\\…).");
}

}  // namespace velmora::plateforme
