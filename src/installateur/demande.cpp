#include "installateur/demande.hpp"

#include "commun/base64.hpp"
#include "commun/json.hpp"

namespace velmora::installateur {

namespace {

constexpr json::Champ champs_disque[] = {
    {"identifiant", true}, {"modele", true},    {"octets", true},
    {"secteur", true},     {"empreinte", true},
};
constexpr json::Champ champs_demande[] = {
    {"chemin", true}, {"disque", true}, {"confirmation", true}, {"adresse", true}, {"nonce", true},
};
constexpr json::Champ champs_progression[] = {{"libelle", true}, {"fraction", true}};
constexpr std::string_view variantes[] = {"Progression", "Termine", "Refuse"};

void ecrire_disque(json::Ecrivain& e, const disques::Disque& d) {
    e.debut_objet();
    e.cle("identifiant");
    e.chaine(d.identifiant);
    e.cle("modele");
    e.chaine(d.modele);
    e.cle("octets");
    e.entier(d.octets);
    e.cle("secteur");
    e.entier(d.secteur);
    e.cle("empreinte");
    e.chaine(d.empreinte);
    e.fin_objet();
}

bool lire_disque(json::Lecteur& l, disques::Disque& d) {
    return l.structure("struct Disque", champs_disque, [&](std::size_t i) {
        switch (i) {
            case 0:
                return l.chaine(d.identifiant);
            case 1:
                return l.chaine(d.modele);
            case 2:
                return l.u64(d.octets);
            case 3:
                return l.u32(d.secteur);
            default:
                return l.chaine(d.empreinte);
        }
    });
}

bool lire_adresse_json(json::Lecteur& l, AdresseSocket& a) {
    std::string texte;
    if (!l.chaine(texte, "socket address")) return false;
    const auto lue = lire_adresse(texte);
    if (!lue) return l.faute_ici("invalid socket address syntax");
    a = *lue;
    return true;
}

bool lire_champ_demande(json::Lecteur& l, Demande& d, std::size_t i) {
    switch (i) {
        case 0: {
            std::string chemin;
            if (!l.chaine(chemin, "path string")) return false;
            d.chemin = depuis_utf8(chemin);
            return true;
        }
        case 1:
            return lire_disque(l, d.disque);
        case 2:
            return l.chaine(d.confirmation);
        case 3:
            return lire_adresse_json(l, d.adresse);
        default:
            return l.chaine(d.nonce);
    }
}

// Forme `{"Nom":…}` : la charge utile de l'alternative, puis l'accolade fermante.
bool lire_charge(json::Lecteur& l, std::size_t index, Evenement& ev) {
    if (index == 0) {
        Progression p;
        const bool ok = l.structure(
            "struct variant Evenement::Progression", champs_progression,
            [&](std::size_t i) { return i == 0 ? l.chaine(p.libelle) : l.f32(p.fraction); });
        ev = std::move(p);
        return ok && l.fin_variante();
    }
    if (index == 1) {
        ev = Termine{};
        return l.unite() && l.fin_variante();
    }
    Refuse r;
    const bool ok = l.chaine(r.message);
    ev = std::move(r);
    return ok && l.fin_variante();
}

}  // namespace

Resultat<std::string> ecrire_demande(const Demande& demande) {
    const auto chemin = en_texte(demande.chemin);
    if (!chemin) return echec("path contains invalid UTF-8 characters");
    json::Ecrivain e;
    e.debut_objet();
    e.cle("chemin");
    e.chaine(*chemin);
    e.cle("disque");
    ecrire_disque(e, demande.disque);
    e.cle("confirmation");
    e.chaine(demande.confirmation);
    e.cle("adresse");
    e.chaine(texte_adresse(demande.adresse));
    e.cle("nonce");
    e.chaine(demande.nonce);
    e.fin_objet();
    return e.prendre();
}

Resultat<Demande> lire_demande(std::string_view texte) {
    json::Lecteur l(texte);
    Demande d;
    const bool ok = l.structure("struct Demande", champs_demande, [&](std::size_t i) {
        return lire_champ_demande(l, d, i);
    }) && l.fin();
    if (!ok) return echec(l.message());
    return d;
}

std::string ecrire_evenement(const Evenement& evenement) {
    json::Ecrivain e;
    if (const auto* p = std::get_if<Progression>(&evenement)) {
        e.debut_objet();
        e.cle("Progression");
        e.debut_objet();
        e.cle("libelle");
        e.chaine(p->libelle);
        e.cle("fraction");
        e.f32(p->fraction);
        e.fin_objet();
        e.fin_objet();
    } else if (const auto* r = std::get_if<Refuse>(&evenement)) {
        e.debut_objet();
        e.cle("Refuse");
        e.chaine(r->message);
        e.fin_objet();
    } else {
        e.chaine("Termine");
    }
    return e.prendre();
}

Resultat<Evenement> lire_evenement(std::string_view texte) {
    json::Lecteur l(texte);
    std::size_t index = 0;
    bool nue = false;
    Evenement ev;
    bool ok = l.debut_variante(variantes, index, nue);
    if (ok && nue) {
        // Sous forme nue, seule l'alternative sans charge utile est complète.
        if (index == 0) {
            ok = l.faute_sans_position("invalid type: unit variant, expected struct variant");
        } else if (index == 2) {
            ok = l.faute_sans_position("invalid type: unit variant, expected newtype variant");
        } else {
            ev = Termine{};
        }
    } else if (ok) {
        ok = lire_charge(l, index, ev);
    }
    if (!ok || !l.fin()) return echec(l.message());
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
