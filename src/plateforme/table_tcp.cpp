#include "plateforme/table_tcp.hpp"
#include "plateforme/reseau.hpp"

#include <charconv>

namespace velmora::plateforme {

namespace {

std::string_view champ_suivant(std::string_view& reste) {
    const auto debut = reste.find_first_not_of(" \t");
    if (debut == std::string_view::npos) {
        reste = {};
        return {};
    }
    reste.remove_prefix(debut);
    const auto fin = reste.find_first_of(" \t");
    const auto champ = reste.substr(0, fin);
    reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin);
    return champ;
}

template <class T>
bool lire_nombre(std::string_view texte, int base, T& valeur) {
    if (texte.empty()) return false;
    const auto [fin, erreur] =
        std::from_chars(texte.data(), texte.data() + texte.size(), valeur, base);
    return erreur == std::errc() && fin == texte.data() + texte.size();
}

// "0100007F:1F90" : l'adresse telle que le noyau l'a en mémoire, écrite comme un entier
// natif (petit-boutiste ici), puis le port en clair.
bool lire_adresse_noyau(std::string_view texte, AdresseSocket& adresse) {
    const auto deux_points = texte.find(':');
    if (deux_points != 8) return false;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (!lire_nombre(texte.substr(0, 8), 16, ip) || !lire_nombre(texte.substr(9), 16, port)) {
        return false;
    }
    adresse = AdresseSocket{};
    for (int i = 0; i < 4; ++i) adresse.ip[i] = static_cast<std::uint8_t>(ip >> (8 * i));
    adresse.port = port;
    return true;
}

}  // namespace

std::vector<LigneTcp> lire_table_tcp_linux(std::string_view texte) {
    std::vector<LigneTcp> lignes;
    while (!texte.empty()) {
        const auto lf = texte.find('\n');
        std::string_view reste = texte.substr(0, lf);
        texte.remove_prefix(lf == std::string_view::npos ? texte.size() : lf + 1);
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        std::string_view champs[10];
        for (auto& c : champs) c = champ_suivant(reste);
        LigneTcp l;
        std::uint32_t etat = 0;
        std::uint64_t inode = 0;
        if (!champs[0].ends_with(':') || !lire_adresse_noyau(champs[1], l.locale) ||
            !lire_adresse_noyau(champs[2], l.distante) || !lire_nombre(champs[3], 16, etat) ||
            !lire_nombre(champs[7], 10, l.proprietaire) || !lire_nombre(champs[9], 10, inode)) {
            continue;  // l'en-tête, ou une ligne d'un format inconnu
        }
        l.etablie = etat == 1;
        l.rattachee = inode != 0;
        lignes.push_back(l);
    }
    return lignes;
}

std::optional<std::uint32_t> proprietaire_connexion(std::span<const LigneTcp> table,
                                                    const AdresseSocket& pair,
                                                    const AdresseSocket& nous) {
    for (const auto& l : table) {
        if (l.locale == pair && l.distante == nous) {
            if (!l.etablie || !l.rattachee) return std::nullopt;
            return l.proprietaire;
        }
    }
    return std::nullopt;
}

VuePair vue_processus_ferme(std::uint32_t code) {
    constexpr std::uint32_t acces_refuse = 5;  // ERROR_ACCESS_DENIED
    return VuePair{code == acces_refuse ? VuePair::Etat::inaccessible : VuePair::Etat::introuvable,
                   {}};
}

}  // namespace velmora::plateforme
