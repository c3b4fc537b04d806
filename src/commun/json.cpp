#include "commun/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "commun/json_texte.hpp"
#include "commun/texte.hpp"

namespace velmora::json {

namespace {

bool est_chiffre(char c) {
    return c >= '0' && c <= '9';
}

int valeur_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Vrai si le nombre (hors de portée du type) est trop grand plutôt que trop petit : ordre de
// grandeur décimal de ses chiffres significatifs et de son exposant.
bool deborde_vers_le_haut(std::string_view lexeme) {
    std::int64_t entiers = 0, zeros_tete = 0, exposant = 0;
    bool significatif = false, fraction = false;
    std::size_t i = 0;
    if (i < lexeme.size() && lexeme[i] == '-') ++i;
    for (; i < lexeme.size(); ++i) {
        const char c = lexeme[i];
        if (c == '.') {
            fraction = true;
        } else if (est_chiffre(c)) {
            if (c != '0') significatif = true;
            if (!fraction && significatif) ++entiers;
            if (fraction && !significatif) ++zeros_tete;
        } else {
            break;
        }
    }
    if (i < lexeme.size()) {
        ++i;
        bool negatif = false;
        if (lexeme[i] == '+' || lexeme[i] == '-') negatif = lexeme[i++] == '-';
        for (; i < lexeme.size(); ++i) {
            exposant = std::min<std::int64_t>(exposant * 10 + (lexeme[i] - '0'), 1'000'000'000);
        }
        if (negatif) exposant = -exposant;
    }
    return (entiers > 0 ? entiers : -zeros_tete) + exposant > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fautes

bool Lecteur::erreur_a(std::size_t indice, std::string description) {
    if (!faute_) faute_ = Faute{std::move(description), indice, true};
    return false;
}

bool Lecteur::erreur(std::string description) {
    return erreur_a(pos_, std::move(description));
}

bool Lecteur::erreur_suivant(std::string description) {
    return erreur_a(std::min(pos_ + 1, texte_.size()), std::move(description));
}

bool Lecteur::faute_ici(std::string description) {
    return erreur(std::move(description));
}

bool Lecteur::faute_sans_position(std::string description) {
    if (!faute_) faute_ = Faute{std::move(description), 0, false};
    return false;
}

std::string Lecteur::message() const {
    if (!faute_) return {};
    if (!faute_->positionnee) return faute_->description;
    const std::string_view lu = texte_.substr(0, faute_->indice);
    const std::size_t saut = lu.rfind('\n');
    const std::size_t debut_ligne = saut == std::string_view::npos ? 0 : saut + 1;
    const auto ligne = 1 + std::count(lu.begin(), lu.begin() + debut_ligne, '\n');
    return faute_->description + " at line " + std::to_string(ligne) + " column " +
           std::to_string(faute_->indice - debut_ligne);
}

bool Lecteur::type_invalide(std::string_view attendu) {
    const int c = regarder_apres_blancs();
    std::string trouve;
    std::size_t indice = 0;
    if (c == 'n' || c == 't' || c == 'f') {
        ++pos_;
        const std::string_view reste = c == 'n' ? "ull" : c == 't' ? "rue" : "alse";
        if (!identifiant(reste)) return false;
        trouve = c == 'n' ? "null" : c == 't' ? "boolean `true`" : "boolean `false`";
        indice = pos_;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
        Nombre n{};
        if (!nombre(n, false)) return false;
        trouve = texte_trouve(n.sorte == Sorte::Flottant, n.sorte == Sorte::Negatif, n.entier,
                              n.flottant);
        indice = pos_;
    } else if (c == '"') {
        ++pos_;
        std::string s;
        if (!lire_chaine_brute(&s)) return false;
        trouve = "string " + texte_debug(s);
        indice = pos_;
    } else if (c == '[' || c == '{') {
        // Vu sur son premier caractère, pas encore lu : la faute se place sur le dernier
        // caractère lu, ou sur ce premier caractère quand il ouvre sa ligne.
        trouve = c == '[' ? "sequence" : "map";
        indice = pos_ == 0 || texte_[pos_ - 1] == '\n' ? pos_ + 1 : pos_;
    } else {
        return erreur_suivant("expected value");
    }
    return erreur_a(indice, "invalid type: " + trouve + ", expected " + std::string(attendu));
}

// ---------------------------------------------------------------------------------------------
// Octets, identifiants, nombres

int Lecteur::regarder_apres_blancs() {
    while (pos_ < texte_.size()) {
        const char c = texte_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

bool Lecteur::identifiant(std::string_view reste) {
    for (const char attendu : reste) {
        if (fin_atteinte()) return erreur("EOF while parsing a value");
        if (texte_[pos_++] != attendu) return erreur("expected ident");
    }
    return true;
}

bool Lecteur::nombre(Nombre& n, bool simple) {
    const std::size_t debut = pos_;
    const bool negatif = texte_[pos_] == '-';
    if (negatif) ++pos_;
    if (fin_atteinte()) return erreur("EOF while parsing a value");
    const char premier = texte_[pos_++];
    std::uint64_t entier = 0;
    bool flottant = false, nuls = true;
    if (premier == '0') {
        if (!fin_atteinte() && est_chiffre(texte_[pos_])) return erreur_suivant("invalid number");
    } else if (premier >= '1' && premier <= '9') {
        entier = static_cast<std::uint64_t>(premier - '0');
        nuls = false;
        constexpr auto max = std::numeric_limits<std::uint64_t>::max();
        for (; !fin_atteinte() && est_chiffre(texte_[pos_]); ++pos_) {
            const auto chiffre = static_cast<std::uint64_t>(texte_[pos_] - '0');
            if (flottant || entier > (max - chiffre) / 10) {
                flottant = true;  // au-delà de u64 : lu comme flottant
            } else {
                entier = entier * 10 + chiffre;
            }
        }
    } else {
        return erreur("invalid number");
    }
    if (!fin_atteinte() && texte_[pos_] == '.') {
        const std::size_t apres_point = ++pos_;
        for (; !fin_atteinte() && est_chiffre(texte_[pos_]); ++pos_) {
            if (texte_[pos_] != '0') nuls = false;
        }
        if (pos_ == apres_point) {
            return erreur_suivant(fin_atteinte() ? "EOF while parsing a value" : "invalid number");
        }
        flottant = true;
    }
    if (!fin_atteinte() && (texte_[pos_] == 'e' || texte_[pos_] == 'E')) {
        ++pos_;
        bool positif = true;
        if (!fin_atteinte() && (texte_[pos_] == '+' || texte_[pos_] == '-')) {
            positif = texte_[pos_++] == '+';
        }
        if (fin_atteinte()) return erreur("EOF while parsing a value");
        if (!est_chiffre(texte_[pos_++])) return erreur("invalid number");
        std::int64_t exposant = texte_[pos_ - 1] - '0';
        for (; !fin_atteinte() && est_chiffre(texte_[pos_]);) {
            exposant = exposant * 10 + (texte_[pos_++] - '0');
            if (exposant > std::numeric_limits<std::int32_t>::max()) {
                // Exposant hors de 32 bits : infini refusé, zéro sinon.
                if (!nuls && positif) return erreur("number out of range");
                while (!fin_atteinte() && est_chiffre(texte_[pos_])) ++pos_;
                n = {Sorte::Flottant, 0, negatif ? -0.0 : 0.0, negatif ? -0.0f : 0.0f};
                return true;
            }
        }
        flottant = true;
    }
    if (flottant) return convertir(debut, simple, negatif, n);
    if (!negatif) {
        n = {Sorte::Positif, entier, static_cast<double>(entier), static_cast<float>(entier)};
    } else if (entier <= (std::uint64_t{1} << 63)) {
        n = {Sorte::Negatif, entier, -static_cast<double>(entier), -static_cast<float>(entier)};
    } else {
        const double d = -static_cast<double>(entier);
        n = {Sorte::Flottant, 0, d, static_cast<float>(d)};
    }
    return true;
}

bool Lecteur::convertir(std::size_t debut, bool simple, bool negatif, Nombre& n) {
    const std::string_view lexeme = texte_.substr(debut, pos_ - debut);
    const char* fin = lexeme.data() + lexeme.size();
    n.sorte = Sorte::Flottant;
    n.entier = 0;
    if (simple) {
        float f = 0;
        const auto r = std::from_chars(lexeme.data(), fin, f);
        if (r.ec == std::errc::result_out_of_range) {
            // Au-delà des flottants 32 bits mais pas des 64 bits : l'infini est le plus proche.
            double d = 0;
            const auto r64 = std::from_chars(lexeme.data(), fin, d);
            if (r64.ec == std::errc::result_out_of_range && deborde_vers_le_haut(lexeme)) {
                return erreur("number out of range");
            }
            const float limite =
                deborde_vers_le_haut(lexeme) ? std::numeric_limits<float>::infinity() : 0.0f;
            f = negatif ? -limite : limite;
        }
        n.flottant32 = f;
        n.flottant = f;
    } else {
        double d = 0;
        const auto r = std::from_chars(lexeme.data(), fin, d);
        if (r.ec == std::errc::result_out_of_range) {
            if (deborde_vers_le_haut(lexeme)) return erreur("number out of range");
            d = negatif ? -0.0 : 0.0;
        }
        if (std::isinf(d)) return erreur("number out of range");
        n.flottant = d;
        n.flottant32 = static_cast<float>(d);
    }
    return true;
}

bool Lecteur::ignorer_nombre() {
    if (texte_[pos_] == '-') ++pos_;
    const char premier = fin_atteinte() ? '\0' : texte_[pos_++];
    if (premier == '0') {
        if (!fin_atteinte() && est_chiffre(texte_[pos_])) return erreur_suivant("invalid number");
    } else if (premier >= '1' && premier <= '9') {
        while (!fin_atteinte() && est_chiffre(texte_[pos_])) ++pos_;
    } else {
        return erreur("invalid number");
    }
    if (!fin_atteinte() && texte_[pos_] == '.') {
        const std::size_t apres_point = ++pos_;
        while (!fin_atteinte() && est_chiffre(texte_[pos_])) ++pos_;
        if (pos_ == apres_point) return erreur_suivant("invalid number");
    }
    if (!fin_atteinte() && (texte_[pos_] == 'e' || texte_[pos_] == 'E')) {
        ++pos_;
        if (!fin_atteinte() && (texte_[pos_] == '+' || texte_[pos_] == '-')) ++pos_;
        if (fin_atteinte() || !est_chiffre(texte_[pos_++])) return erreur("invalid number");
        while (!fin_atteinte() && est_chiffre(texte_[pos_])) ++pos_;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Chaînes

bool Lecteur::lire_chaine_brute(std::string* sortie) {
    if (sortie) sortie->clear();
    std::size_t debut = pos_;
    const std::size_t taille = texte_.size();
    constexpr std::uint64_t un = 0x0101010101010101, haut = un * 0x80;
    std::uint64_t octets_lus = 0;  // bits de poids fort : un octet non ASCII est à contrôler
    const char* const d = texte_.data();
    for (;;) {
        // Huit octets à la fois tant qu'aucun n'est `"`, `\` ou un caractère de commande.
        std::size_t p = pos_;
        while (taille - p >= 8) {
            std::uint64_t m;
            std::memcpy(&m, d + p, 8);
            const std::uint64_t g = m ^ (un * '"'), b = m ^ (un * '\\');
            if ((((g - un) & ~g) | ((b - un) & ~b) | ((m - un * 0x20) & ~m)) & haut) break;
            octets_lus |= m;
            p += 8;
        }
        for (; p < taille; ++p) {
            const auto c = static_cast<unsigned char>(d[p]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            octets_lus |= c;
        }
        pos_ = p;
        if (pos_ == taille) return erreur("EOF while parsing a string");
        const char c = texte_[pos_];
        if (sortie) sortie->append(texte_.substr(debut, pos_ - debut));
        ++pos_;
        if (c == '"') {
            if (sortie && (octets_lus & haut) && !est_utf8_valide(*sortie)) {
                return erreur("invalid unicode code point");
            }
            return true;
        }
        if (c != '\\')
            return erreur("control character (\\u0000-\\u001F) found while parsing a string");
        if (!echappement(sortie)) return false;
        debut = pos_;
    }
}

bool Lecteur::hex4(std::uint32_t& valeur) {
    if (texte_.size() - pos_ < 4) {
        pos_ = texte_.size();
        return erreur("EOF while parsing a string");
    }
    valeur = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = valeur_hex(texte_[pos_++]);
        if (v < 0) return erreur("invalid escape");
        valeur = valeur * 16 + static_cast<std::uint32_t>(v);
    }
    return true;
}

bool Lecteur::echappement(std::string* sortie) {
    if (fin_atteinte()) return erreur("EOF while parsing a string");
    const char c = texte_[pos_++];
    char simple = 0;
    switch (c) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            break;
        default:
            return erreur("invalid escape");
    }
    if (simple) {
        if (sortie) sortie->push_back(simple);
        return true;
    }
    std::uint32_t n = 0;
    if (!hex4(n)) return false;
    if (!sortie) return true;  // valeur sautée : le point de code n'importe pas
    if (n >= 0xDC00 && n <= 0xDFFF) return erreur("lone leading surrogate in hex escape");
    if (n >= 0xD800 && n <= 0xDBFF) {
        for (const char attendu : {'\\', 'u'}) {
            if (fin_atteinte()) return erreur("EOF while parsing a string");
            if (texte_[pos_++] != attendu) return erreur("unexpected end of hex escape");
        }
        std::uint32_t bas = 0;
        if (!hex4(bas)) return false;
        if (bas < 0xDC00 || bas > 0xDFFF) return erreur("lone leading surrogate in hex escape");
        n = (((n - 0xD800) << 10) | (bas - 0xDC00)) + 0x10000;
    }
    ajouter_utf8(*sortie, n);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Valeurs simples

template <class T>
bool Lecteur::entier(T& valeur, std::string_view attendu) {
    const int c = regarder_apres_blancs();
    if (c == -1) return erreur_suivant("EOF while parsing a value");
    if (c != '-' && !(c >= '0' && c <= '9')) return type_invalide(attendu);
    Nombre n{};
    if (!nombre(n, false)) return false;
    const auto faute = [&](std::string_view sorte, std::string trouve) {
        return erreur(std::string(sorte) + trouve + ", expected " + std::string(attendu));
    };
    const bool flottant = n.sorte == Sorte::Flottant;
    // `-0` n'est pas un entier non signé : il se lit comme le flottant zéro négatif.
    if (flottant || n.sorte == Sorte::Negatif) {
        const bool zero_negatif = !flottant && n.entier == 0;
        return faute(flottant || zero_negatif ? "invalid type: " : "invalid value: ",
                     texte_trouve(flottant, true, n.entier, n.flottant));
    }
    if (n.entier > std::numeric_limits<T>::max()) {
        return faute("invalid value: ", texte_trouve(false, false, n.entier, 0));
    }
    valeur = static_cast<T>(n.entier);
    return true;
}

template bool Lecteur::entier(std::uint32_t&, std::string_view);
template bool Lecteur::entier(std::uint64_t&, std::string_view);

bool Lecteur::f32(float& valeur) {
    const int c = regarder_apres_blancs();
    if (c == -1) return erreur_suivant("EOF while parsing a value");
    if (c != '-' && !(c >= '0' && c <= '9')) return type_invalide("f32");
    Nombre n{};
    if (!nombre(n, true)) return false;
    valeur = n.flottant32;
    return true;
}

bool Lecteur::chaine(std::string& valeur, std::string_view attendu) {
    const int c = regarder_apres_blancs();
    if (c == -1) return erreur_suivant("EOF while parsing a value");
    if (c != '"') return type_invalide(attendu);
    ++pos_;
    return lire_chaine_brute(&valeur);
}

bool Lecteur::option_chaine(std::optional<std::string>& valeur) {
    if (regarder_apres_blancs() == 'n') {
        ++pos_;
        valeur.reset();
        return identifiant("ull");
    }
    std::string s;
    if (!chaine(s)) return false;
    valeur = std::move(s);
    return true;
}

bool Lecteur::unite() {
    const int c = regarder_apres_blancs();
    if (c == -1) return erreur_suivant("EOF while parsing a value");
    if (c != 'n') return type_invalide("unit");
    ++pos_;
    return identifiant("ull");
}

bool Lecteur::fin() {
    if (regarder_apres_blancs() != -1) return erreur_suivant("trailing characters");
    return true;
}

}  // namespace velmora::json
