// Écriture JSON compacte, et textes des nombres et chaînes des descriptions de fautes.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "commun/json.hpp"
#include "commun/json_texte.hpp"
#include "commun/texte.hpp"

namespace velmora::json {

namespace {

// Chiffres significatifs les plus courts qui relisent la même valeur, et `kk` tel que
// 10^(kk-1) <= |valeur| < 10^kk.
template <class F>
void chiffres_courts(F valeur, std::string& chiffres, int& kk) {
    char tampon[64];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, std::fabs(valeur),
                                 std::chars_format::scientific);
    const std::string_view texte(tampon, static_cast<std::size_t>(r.ptr - tampon));
    const std::size_t e = texte.find('e');
    chiffres.clear();
    for (const char c : texte.substr(0, e)) {
        if (c != '.') chiffres.push_back(c);
    }
    while (chiffres.size() > 1 && chiffres.back() == '0') chiffres.pop_back();
    kk = std::atoi(std::string(texte.substr(e + 1)).c_str()) + 1;
}

// Forme décimale avec au moins un chiffre après la virgule : 512.0, 0.25, 0.001.
void decimal(std::string& s, const std::string& chiffres, int kk) {
    const int n = static_cast<int>(chiffres.size());
    if (kk >= n) {
        s += chiffres;
        s.append(static_cast<std::size_t>(kk - n), '0');
        s += ".0";
    } else if (kk > 0) {
        s.append(chiffres, 0, static_cast<std::size_t>(kk));
        s += '.';
        s.append(chiffres, static_cast<std::size_t>(kk));
    } else {
        s += "0.";
        s.append(static_cast<std::size_t>(-kk), '0');
        s += chiffres;
    }
}

// Forme à exposant : 1e-7, 1.5e300.
void exponentielle(std::string& s, const std::string& chiffres, int kk) {
    s += chiffres[0];
    if (chiffres.size() > 1) {
        s += '.';
        s.append(chiffres, 1);
    }
    s += 'e';
    s += std::to_string(kk - 1);
}

void ajouter_u_accolades(std::string& s, char32_t c) {
    char tampon[16];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, static_cast<std::uint32_t>(c), 16);
    s += "\\u{";
    s.append(tampon, r.ptr);
    s += '}';
}

// Caractères que Rust n'imprime pas tels quels : commandes, séparateurs, formats, usage privé
// et marques combinantes les plus courantes (approximation des tables d'Unicode).
bool a_echapper(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) return true;
    if ((c >= 0x300 && c <= 0x36F) || c == 0x61C || c == 0x180E || c == 0x1680) return true;
    if ((c >= 0x600 && c <= 0x605) || c == 0x6DD || c == 0x70F) return true;
    if ((c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)) return true;
    if ((c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F)) return true;
    if ((c >= 0x205F && c <= 0x206F) || (c >= 0x20D0 && c <= 0x20FF) || c == 0x3000) return true;
    if ((c >= 0xD800 && c <= 0xF8FF) || (c >= 0xFE00 && c <= 0xFE0F)) return true;
    if ((c >= 0xFE20 && c <= 0xFE2F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) return true;
    if (c >= 0xE0000) return true;
    return false;
}

}  // namespace

void ecrire_chaine(std::string& sortie, std::string_view texte) {
    static constexpr char hex[] = "0123456789abcdef";
    sortie += '"';
    std::size_t debut = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto c = static_cast<unsigned char>(texte[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        sortie.append(texte, debut, i - debut);
        debut = i + 1;
        switch (c) {
            case '"':
                sortie += "\\\"";
                break;
            case '\\':
                sortie += "\\\\";
                break;
            case '\b':
                sortie += "\\b";
                break;
            case '\t':
                sortie += "\\t";
                break;
            case '\n':
                sortie += "\\n";
                break;
            case '\f':
                sortie += "\\f";
                break;
            case '\r':
                sortie += "\\r";
                break;
            default:
                sortie += "\\u00";
                sortie += hex[c >> 4];
                sortie += hex[c & 0xF];
        }
    }
    sortie.append(texte, debut);
    sortie += '"';
}

void ecrire_f32(std::string& sortie, float valeur) {
    if (!std::isfinite(valeur)) {
        sortie += "null";
        return;
    }
    if (std::signbit(valeur)) sortie += '-';
    if (valeur == 0) {
        sortie += "0.0";
        return;
    }
    std::string chiffres;
    int kk = 0;
    chiffres_courts(valeur, chiffres, kk);
    const int k = kk - static_cast<int>(chiffres.size());
    if ((k >= 0 && kk <= 13) || (kk > 0 && kk <= 13) || (kk > -6 && kk <= 0)) {
        decimal(sortie, chiffres, kk);
    } else {
        exponentielle(sortie, chiffres, kk);
    }
}

std::string texte_f64(double valeur) {
    if (std::isnan(valeur)) return "NaN";
    std::string s;
    if (std::signbit(valeur)) s += '-';
    if (std::isinf(valeur)) return s + "inf";
    if (valeur == 0) return s + "0.0";
    std::string chiffres;
    int kk = 0;
    chiffres_courts(valeur, chiffres, kk);
    decimal(s, chiffres, kk);
    return s;
}

std::string texte_debug(std::string_view texte) {
    std::string s = "\"";
    for (std::size_t i = 0; i < texte.size();) {
        const std::size_t debut = i;
        const char32_t c = lire_point_de_code(texte, i);
        switch (c) {
            case 0:
                s += "\\0";
                break;
            case '\t':
                s += "\\t";
                break;
            case '\r':
                s += "\\r";
                break;
            case '\n':
                s += "\\n";
                break;
            case '"':
                s += "\\\"";
                break;
            case '\\':
                s += "\\\\";
                break;
            default:
                if (a_echapper(c)) {
                    ajouter_u_accolades(s, c);
                } else {
                    s.append(texte, debut, i - debut);
                }
        }
    }
    return s + "\"";
}

std::string texte_trouve(bool flottant, bool negatif, std::uint64_t entier, double valeur) {
    if (flottant) return "floating point `" + texte_f64(valeur) + "`";
    if (negatif && entier == 0) return "floating point `-0`";
    return std::string("integer `") + (negatif && entier ? "-" : "") + std::to_string(entier) + "`";
}

// ---------------------------------------------------------------------------------------------

void Ecrivain::separer() {
    if (virgule_) texte_ += ',';
}

void Ecrivain::debut_objet() {
    separer();
    texte_ += '{';
    virgule_ = false;
}

void Ecrivain::fin_objet() {
    texte_ += '}';
    virgule_ = true;
}

void Ecrivain::cle(std::string_view nom) {
    separer();
    ecrire_chaine(texte_, nom);
    texte_ += ':';
    virgule_ = false;
}

void Ecrivain::chaine(std::string_view texte) {
    separer();
    // Un texte JSON est de l'UTF-8 : une séquence invalide devient U+FFFD plutôt qu'un
    // document que le lecteur refuserait.
    if (est_utf8_valide(texte)) {
        ecrire_chaine(texte_, texte);
    } else {
        ecrire_chaine(texte_, utf8_avec_remplacement(texte));
    }
    virgule_ = true;
}

void Ecrivain::entier(std::uint64_t valeur) {
    separer();
    texte_ += std::to_string(valeur);
    virgule_ = true;
}

void Ecrivain::f32(float valeur) {
    separer();
    ecrire_f32(texte_, valeur);
    virgule_ = true;
}

void Ecrivain::nul() {
    separer();
    texte_ += "null";
    virgule_ = true;
}

}  // namespace velmora::json
