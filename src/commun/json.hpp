// Lecture et écriture JSON, sans connaissance des enregistrements qui s'en servent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::json {

// ---------------------------------------------------------------------------------------------
// Écriture compacte : aucune espace hors des chaînes.

class Ecrivain {
  public:
    void debut_objet();
    void fin_objet();
    void cle(std::string_view nom);
    void chaine(std::string_view texte);
    void entier(std::uint64_t valeur);
    void f32(float valeur);
    void nul();

    const std::string& texte() const { return texte_; }
    std::string prendre() { return std::move(texte_); }

  private:
    void separer();
    std::string texte_;
    bool virgule_ = false;
};

// Chaîne JSON entre guillemets : seuls `"`, `\` et U+0000–U+001F sont échappés.
void ecrire_chaine(std::string& sortie, std::string_view texte);
// Forme la plus courte qui relit le même flottant 32 bits ; `null` s'il n'est pas fini.
void ecrire_f32(std::string& sortie, float valeur);
// Écriture d'un flottant 64 bits dans les descriptions de fautes, en chiffres décimaux sans
// exposant et toujours avec une partie fractionnaire : `1.5`, `512.0`, `18446744073709552000.0`.
std::string texte_f64(double valeur);

// ---------------------------------------------------------------------------------------------
// Lecture : un lecteur « tiré » par l'appelant, valeur après valeur. À la première faute il
// s'arrête ; la faute garde sa description et l'endroit du caractère où elle a été trouvée.

struct Champ {
    std::string_view nom;
    bool requis;
};

class Lecteur {
  public:
    explicit Lecteur(std::string_view texte) : texte_(texte) {}

    // Valeurs simples ; `attendu` nomme le type dans les descriptions de fautes.
    bool u32(std::uint32_t& valeur) { return entier(valeur, "u32"); }
    bool u64(std::uint64_t& valeur) { return entier(valeur, "u64"); }
    bool f32(float& valeur);
    bool chaine(std::string& valeur, std::string_view attendu = "a string");
    // `null` donne l'absence.
    bool option_chaine(std::optional<std::string>& valeur);
    bool unite();
    // Saute une valeur quelconque, sans borne de profondeur : le saut n'empile rien.
    bool ignorer();

    // Tableau : `lire_element()` est appelé pour chaque élément, dans l'ordre.
    template <class F>
    bool sequence(std::string_view attendu, F&& lire_element);

    // Enregistrement, sous forme d'objet (clés dans n'importe quel ordre, clés inconnues
    // sautées) ou de tableau de ses valeurs. `lire_champ(i)` lit la valeur du champ i.
    // Au plus 64 champs : ceux déjà lus tiennent dans un mot.
    template <class F>
    bool structure(std::string_view attendu, std::span<const Champ> champs, F&& lire_champ);

    // Union étiquetée : `"Nom"` (nue) ou `{"Nom":…}`. `index` reçoit le rang de l'étiquette.
    bool debut_variante(std::span<const std::string_view> noms, std::size_t& index, bool& nue);
    bool fin_variante();

    // Après la valeur : seuls des blancs JSON peuvent suivre.
    bool fin();

    // Faute trouvée par l'appelant, au point courant ou sans position.
    bool faute_ici(std::string description);
    bool faute_sans_position(std::string description);

    bool en_faute() const { return faute_.has_value(); }
    // « description at line L column C », ou la description seule.
    std::string message() const;

  private:
    struct Faute {
        std::string description;
        std::size_t indice;  // octets lus jusqu'au caractère fautif compris
        bool positionnee;
    };

    // Primitives des tableaux et des objets (json_structure.cpp).
    bool ouvrir(char c, std::string_view attendu, bool& ouvert);
    bool element_suivant(bool& premier, bool& present);
    bool fin_tableau();
    bool cle_suivante(bool& premier, bool& presente, std::string& cle);
    bool deux_points();
    void fermer() { ++profondeur_; }
    bool champ_objet(std::span<const Champ> champs, std::uint64_t& vus, const std::string& cle,
                     std::size_t& index);
    bool manquants(std::span<const Champ> champs, std::uint64_t vus);
    bool longueur_invalide(std::size_t n, std::string_view attendu, std::size_t total);

    // Octets.
    int regarder_apres_blancs();
    bool fin_atteinte() const { return pos_ >= texte_.size(); }

    // Fautes : au caractère déjà lu (`erreur`) ou au prochain caractère (`erreur_suivant`).
    bool erreur(std::string description);
    bool erreur_a(std::size_t indice, std::string description);
    bool erreur_suivant(std::string description);
    bool type_invalide(std::string_view attendu);
    template <class T>
    bool entier(T& valeur, std::string_view attendu);

    // Lexèmes.
    enum class Sorte { Positif, Negatif, Flottant };
    struct Nombre {
        Sorte sorte;
        std::uint64_t entier;  // valeur absolue pour Positif et Negatif
        double flottant;
        float flottant32;
    };
    bool nombre(Nombre& n, bool simple);
    bool convertir(std::size_t debut, bool simple, bool negatif, Nombre& n);
    bool identifiant(std::string_view reste);
    // `sortie` nulle : la chaîne est sautée, sans contrôle de l'UTF-8 ni des demi-paires.
    bool lire_chaine_brute(std::string* sortie);
    bool echappement(std::string* sortie);
    bool index_variante(std::span<const std::string_view> noms, const std::string& nom,
                        std::size_t& index);
    bool hex4(std::uint32_t& valeur);
    bool ignorer_nombre();

    std::string_view texte_;
    std::size_t pos_ = 0;
    int profondeur_ = 128;
    std::optional<Faute> faute_;
    std::string cle_;  // tampon des clés, réutilisé d'un objet à l'autre
};

// ---------------------------------------------------------------------------------------------

template <class F>
bool Lecteur::sequence(std::string_view attendu, F&& lire_element) {
    bool ouvert = false;
    if (!ouvrir('[', attendu, ouvert)) return false;
    bool premier = true;
    for (;;) {
        bool present = false;
        if (!element_suivant(premier, present)) return false;
        if (!present) break;
        if (!lire_element()) return false;
    }
    return fin_tableau();
}

template <class F>
bool Lecteur::structure(std::string_view attendu, std::span<const Champ> champs, F&& lire_champ) {
    const int c = regarder_apres_blancs();
    if (c == '[') {
        bool ouvert = false;
        if (!ouvrir('[', attendu, ouvert)) return false;
        bool premier = true;
        for (std::size_t i = 0; i < champs.size(); ++i) {
            bool present = false;
            if (!element_suivant(premier, present)) return false;
            if (!present) return longueur_invalide(i, attendu, champs.size());
            if (!lire_champ(i)) return false;
        }
        return fin_tableau();
    }
    bool ouvert = false;
    if (!ouvrir('{', attendu, ouvert)) return false;
    std::uint64_t vus = 0;  // un bit par champ déjà lu
    bool premier = true;
    std::string& cle = cle_;
    for (;;) {
        bool presente = false;
        if (!cle_suivante(premier, presente, cle)) return false;
        if (!presente) break;
        std::size_t index = 0;
        if (!champ_objet(champs, vus, cle, index)) return false;
        if (!deux_points()) return false;
        if (index < champs.size() ? !lire_champ(index) : !ignorer()) return false;
    }
    // L'accolade fermante est lue : une faute de champ manquant s'y place.
    ++pos_;
    fermer();
    return manquants(champs, vus);
}

}  // namespace velmora::json
