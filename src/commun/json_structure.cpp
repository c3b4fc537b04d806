// Tableaux, objets, unions étiquetées et valeurs sautées.
#include <algorithm>

#include "commun/json.hpp"

namespace velmora::json {

bool Lecteur::ouvrir(char c, std::string_view attendu, bool& ouvert) {
    const int d = regarder_apres_blancs();
    if (d == -1) return erreur_suivant("EOF while parsing a value");
    if (d != c) return type_invalide(attendu);
    // Borne de profondeur : aucune entrée ne peut épuiser la pile.
    if (--profondeur_ == 0) return erreur_suivant("recursion limit exceeded");
    ++pos_;
    ouvert = true;
    return true;
}

bool Lecteur::element_suivant(bool& premier, bool& present) {
    int c = regarder_apres_blancs();
    present = false;
    if (c == ']') return true;
    if (c == ',' && !premier) {
        ++pos_;
        c = regarder_apres_blancs();
        if (c == ']') return erreur_suivant("trailing comma");
        if (c == -1) return erreur_suivant("EOF while parsing a value");
    } else if (c == -1) {
        return erreur_suivant("EOF while parsing a list");
    } else if (premier) {
        premier = false;
    } else {
        return erreur_suivant("expected `,` or `]`");
    }
    present = true;
    return true;
}

bool Lecteur::fin_tableau() {
    const int c = regarder_apres_blancs();
    if (c == ']') {
        ++pos_;
        fermer();
        return true;
    }
    if (c == -1) return erreur_suivant("EOF while parsing a list");
    if (c == ',') {
        ++pos_;
        const bool fermant = regarder_apres_blancs() == ']';
        return erreur_suivant(fermant ? "trailing comma" : "trailing characters");
    }
    return erreur_suivant("trailing characters");
}

bool Lecteur::longueur_invalide(std::size_t n, std::string_view attendu, std::size_t total) {
    return erreur_suivant("invalid length " + std::to_string(n) + ", expected " +
                          std::string(attendu) + " with " + std::to_string(total) +
                          (total == 1 ? " element" : " elements"));
}

bool Lecteur::cle_suivante(bool& premier, bool& presente, std::string& cle) {
    int c = regarder_apres_blancs();
    presente = false;
    if (c == '}') return true;
    if (c == ',' && !premier) {
        ++pos_;
        c = regarder_apres_blancs();
    } else if (c == -1) {
        return erreur_suivant("EOF while parsing an object");
    } else if (premier) {
        premier = false;
    } else {
        return erreur_suivant("expected `,` or `}`");
    }
    if (c == '"') {
        ++pos_;
        presente = true;
        return lire_chaine_brute(&cle);
    }
    if (c == '}') return erreur_suivant("trailing comma");
    if (c == -1) return erreur_suivant("EOF while parsing a value");
    return erreur_suivant("key must be a string");
}

bool Lecteur::deux_points() {
    const int c = regarder_apres_blancs();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c == -1) return erreur_suivant("EOF while parsing an object");
    return erreur_suivant("expected `:`");
}

bool Lecteur::champ_objet(std::span<const Champ> champs, std::uint64_t& vus, const std::string& cle,
                          std::size_t& index) {
    for (index = 0; index < champs.size(); ++index) {
        if (champs[index].nom != cle) continue;
        // La clé vient d'être lue : la faute se place sur son guillemet fermant.
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (vus & bit) return erreur("duplicate field `" + cle + "`");
        vus |= bit;
        return true;
    }
    return true;
}

bool Lecteur::manquants(std::span<const Champ> champs, std::uint64_t vus) {
    for (std::size_t i = 0; i < champs.size(); ++i) {
        if (champs[i].requis && !(vus >> i & 1)) {
            return erreur("missing field `" + std::string(champs[i].nom) + "`");
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

bool Lecteur::index_variante(std::span<const std::string_view> noms, const std::string& nom,
                             std::size_t& index) {
    const auto trouve = std::find(noms.begin(), noms.end(), nom);
    if (trouve != noms.end()) {
        index = static_cast<std::size_t>(trouve - noms.begin());
        return true;
    }
    std::string attendus;
    if (noms.empty()) {
        attendus = "there are no variants";
    } else if (noms.size() == 1) {
        attendus = "expected `" + std::string(noms[0]) + "`";
    } else if (noms.size() == 2) {
        attendus = "expected `" + std::string(noms[0]) + "` or `" + std::string(noms[1]) + "`";
    } else {
        attendus = "expected one of ";
        for (std::size_t i = 0; i < noms.size(); ++i) {
            attendus += (i ? ", `" : "`") + std::string(noms[i]) + "`";
        }
    }
    return erreur("unknown variant `" + nom + "`, " + attendus);
}

bool Lecteur::debut_variante(std::span<const std::string_view> noms, std::size_t& index,
                             bool& nue) {
    const int c = regarder_apres_blancs();
    std::string nom;
    if (c == '"') {
        ++pos_;
        nue = true;
        return lire_chaine_brute(&nom) && index_variante(noms, nom, index);
    }
    if (c == -1) return erreur_suivant("EOF while parsing a value");
    if (c != '{') return erreur_suivant("expected value");
    if (--profondeur_ == 0) return erreur_suivant("recursion limit exceeded");
    ++pos_;
    nue = false;
    return chaine(nom, "variant identifier") && index_variante(noms, nom, index) && deux_points();
}

bool Lecteur::fin_variante() {
    const int c = regarder_apres_blancs();
    if (c == '}') {
        ++pos_;
        fermer();
        return true;
    }
    if (c == -1) return erreur_suivant("EOF while parsing an object");
    return erreur_suivant("expected value");
}

// ---------------------------------------------------------------------------------------------

// Saute une valeur quelconque sans récursion : une pile explicite des conteneurs ouverts, sur le
// tas, d'un octet par niveau. Rien n'est lu dans la valeur : la borne de profondeur ne s'y
// applique pas.
bool Lecteur::ignorer() {
    std::string pile;
    for (;;) {
        const int c = regarder_apres_blancs();
        bool ouvert = false;
        if (c == -1) {
            return erreur_suivant("EOF while parsing a value");
        } else if (c == 'n' || c == 't' || c == 'f') {
            ++pos_;
            if (!identifiant(c == 'n' ? "ull" : c == 't' ? "rue" : "alse")) return false;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            if (!ignorer_nombre()) return false;
        } else if (c == '"') {
            ++pos_;
            if (!lire_chaine_brute(nullptr)) return false;
        } else if (c == '[' || c == '{') {
            ++pos_;
            pile.push_back(static_cast<char>(c));
            ouvert = true;
        } else {
            return erreur_suivant("expected value");
        }
        // Remonte les conteneurs achevés jusqu'à la prochaine valeur à lire.
        for (;;) {
            if (pile.empty()) return true;
            const bool tableau = pile.back() == '[';
            const int d = regarder_apres_blancs();
            if (d == (tableau ? ']' : '}')) {
                ++pos_;
                pile.pop_back();
                ouvert = false;
                continue;
            }
            if (d == -1) {
                return erreur_suivant(tableau ? "EOF while parsing a list"
                                              : "EOF while parsing an object");
            }
            if (ouvert) break;
            if (d != ',')
                return erreur_suivant(tableau ? "expected `,` or `]`" : "expected `,` or `}`");
            ++pos_;
            break;
        }
        if (pile.back() == '{') {
            const int d = regarder_apres_blancs();
            if (d == -1) return erreur_suivant("EOF while parsing an object");
            if (d != '"') return erreur_suivant("key must be a string");
            ++pos_;
            if (!lire_chaine_brute(nullptr) || !deux_points()) return false;
        }
    }
}

}  // namespace velmora::json
