#include "installateur/demande.hpp"

#include <array>
#include <type_traits>

#include "commun/base64.hpp"
#include "commun/json_enregistrement.hpp"

namespace velmora::installateur {

namespace {

using disques::Disque;

constexpr auto description_disque = json::decrire<Disque>(
    "struct Disque", json::champ<&Disque::identifiant>("identifiant"),
    json::champ<&Disque::modele>("modele"), json::champ<&Disque::octets>("octets"),
    json::champ<&Disque::secteur>("secteur"), json::champ<&Disque::empreinte>("empreinte"));

bool lire_chemin(json::Lecteur& l, Demande& d) {
    std::string chemin;
    if (!l.chaine(chemin, "path string")) return false;
    d.chemin = depuis_utf8(chemin);
    return true;
}

// L'UTF-8 du chemin est contrôlé avant l'écriture (`ecrire_demande`).
void ecrire_chemin(json::Ecrivain& e, const Demande& d) {
    e.chaine(d.chemin.octets);
}

bool lire_adresse_json(json::Lecteur& l, Demande& d) {
    std::string texte;
    if (!l.chaine(texte, "socket address")) return false;
    const auto lue = lire_adresse(texte);
    if (!lue) return l.faute_ici("invalid socket address syntax");
    d.adresse = *lue;
    return true;
}

void ecrire_adresse_json(json::Ecrivain& e, const Demande& d) {
    e.chaine(texte_adresse(d.adresse));
}

constexpr auto description_demande = json::decrire<Demande>(
    "struct Demande", json::ChampDe<Demande>{{"chemin", true}, lire_chemin, ecrire_chemin},
    json::ChampDe<Demande>{
        {"disque", true},
        [](json::Lecteur& l, Demande& d) { return json::lire(l, description_disque, d.disque); },
        [](json::Ecrivain& e, const Demande& d) { json::ecrire(e, description_disque, d.disque); }},
    json::champ<&Demande::confirmation>("confirmation"),
    json::ChampDe<Demande>{{"adresse", true}, lire_adresse_json, ecrire_adresse_json},
    json::champ<&Demande::nonce>("nonce"));

constexpr auto description_progression = json::decrire<Progression>(
    "struct variant Evenement::Progression", json::champ<&Progression::libelle>("libelle"),
    json::champ<&Progression::fraction>("fraction"),
    json::champ<&Progression::octets>("octets", false));

// Rang de l'alternative `T` dans `Evenement`.
template <class T, std::size_t i = 0>
constexpr std::size_t rang() {
    if constexpr (std::is_same_v<std::variant_alternative_t<i, Evenement>, T>) {
        return i;
    } else {
        return rang<T, i + 1>();
    }
}

// Une alternative de `Evenement` : son étiquette, sa lecture (forme nue `"Nom"` ou charge
// utile de `{"Nom":…}`, l'étiquette déjà lue) et son écriture entière.
struct Alternative {
    std::size_t rang;
    std::string_view nom;
    bool (*lire)(json::Lecteur&, Evenement&, bool nue);
    void (*ecrire)(json::Ecrivain&, const Evenement&);
};

bool lire_progression(json::Lecteur& l, Evenement& ev, bool nue) {
    if (nue) return l.faute_sans_position("invalid type: unit variant, expected struct variant");
    return json::lire(l, description_progression, ev.emplace<Progression>());
}

void ecrire_progression(json::Ecrivain& e, const Evenement& ev) {
    e.debut_objet();
    e.cle("Progression");
    json::ecrire(e, description_progression, std::get<Progression>(ev));
    e.fin_objet();
}

bool lire_termine(json::Lecteur& l, Evenement& ev, bool nue) {
    ev = Termine{};
    return nue || l.unite();
}

void ecrire_termine(json::Ecrivain& e, const Evenement&) {
    e.chaine("Termine");
}

bool lire_refuse(json::Lecteur& l, Evenement& ev, bool nue) {
    if (nue) return l.faute_sans_position("invalid type: unit variant, expected newtype variant");
    return l.chaine(ev.emplace<Refuse>().message);
}

void ecrire_refuse(json::Ecrivain& e, const Evenement& ev) {
    e.debut_objet();
    e.cle("Refuse");
    e.chaine(std::get<Refuse>(ev).message);
    e.fin_objet();
}

// Dans l'ordre des alternatives de `Evenement`, celui des étiquettes des fautes.
constexpr Alternative alternatives[] = {
    {rang<Progression>(), "Progression", lire_progression, ecrire_progression},
    {rang<Termine>(), "Termine", lire_termine, ecrire_termine},
    {rang<Refuse>(), "Refuse", lire_refuse, ecrire_refuse},
};

constexpr bool alternatives_dans_l_ordre() {
    if (std::size(alternatives) != std::variant_size_v<Evenement>) return false;
    for (std::size_t i = 0; i < std::size(alternatives); ++i) {
        if (alternatives[i].rang != i) return false;
    }
    return true;
}
static_assert(alternatives_dans_l_ordre());

constexpr auto noms_alternatives = [] {
    std::array<std::string_view, std::size(alternatives)> noms{};
    for (std::size_t i = 0; i < noms.size(); ++i) noms[i] = alternatives[i].nom;
    return noms;
}();

}  // namespace

Resultat<std::string> ecrire_demande(const Demande& demande) {
    if (!en_texte(demande.chemin)) return echec("path contains invalid UTF-8 characters");
    json::Ecrivain e;
    json::ecrire(e, description_demande, demande);
    return e.prendre();
}

Resultat<Demande> lire_demande(std::string_view texte) {
    json::Lecteur l(texte);
    Demande d;
    if (!json::lire(l, description_demande, d) || !l.fin()) return echec(l.message());
    return d;
}

std::string ecrire_evenement(const Evenement& evenement) {
    json::Ecrivain e;
    alternatives[evenement.index()].ecrire(e, evenement);
    return e.prendre();
}

Resultat<Evenement> lire_evenement(std::string_view texte) {
    json::Lecteur l(texte);
    std::size_t index = 0;
    bool nue = false;
    Evenement ev;
    const bool ok = l.debut_variante(noms_alternatives, index, nue) &&
                    alternatives[index].lire(l, ev, nue) && (nue || l.fin_variante()) && l.fin();
    if (!ok) return echec(l.message());
    return ev;
}

Resultat<std::string> encoder_demande(const Demande& demande) {
    auto json = ecrire_demande(demande);
    if (!json) return json.echec();
    return base64::encoder(*json);
}

Resultat<Demande> decoder_demande(std::string_view texte) {
    const auto octets = base64::decoder(texte);
    if (!octets) return octets.echec();
    return lire_demande(*octets);
}

}  // namespace velmora::installateur
