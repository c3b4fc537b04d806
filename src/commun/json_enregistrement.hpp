// Un enregistrement JSON décrit une seule fois : pour chaque champ, son nom, s'il est requis,
// comment il se lit et comment il s'écrit. Le lecteur et l'écrivain suivent la même table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commun/json.hpp"

namespace velmora::json {

template <class R>
struct ChampDe {
    Champ champ;
    bool (*lire)(Lecteur&, R&);
    void (*ecrire)(Ecrivain&, const R&);
};

template <class R, std::size_t N>
struct Enregistrement {
    std::string_view attendu;  // son nom dans les descriptions de fautes : « struct Disque »
    std::array<ChampDe<R>, N> champs;  // dans l'ordre de déclaration, celui de l'écriture
};

template <class R, class... C>
constexpr Enregistrement<R, sizeof...(C)> decrire(std::string_view attendu, C... champs) {
    return {attendu, {champs...}};
}

// Valeurs simples, selon leur type.
inline bool lire_valeur(Lecteur& l, std::uint32_t& v) {
    return l.u32(v);
}
inline bool lire_valeur(Lecteur& l, std::uint64_t& v) {
    return l.u64(v);
}
inline bool lire_valeur(Lecteur& l, float& v) {
    return l.f32(v);
}
inline bool lire_valeur(Lecteur& l, std::string& v) {
    return l.chaine(v);
}
inline bool lire_valeur(Lecteur& l, std::optional<std::string>& v) {
    return l.option_chaine(v);
}
inline void ecrire_valeur(Ecrivain& e, std::uint32_t v) {
    e.entier(v);
}
inline void ecrire_valeur(Ecrivain& e, std::uint64_t v) {
    e.entier(v);
}
inline void ecrire_valeur(Ecrivain& e, float v) {
    e.f32(v);
}
inline void ecrire_valeur(Ecrivain& e, const std::string& v) {
    e.chaine(v);
}
inline void ecrire_valeur(Ecrivain& e, const std::optional<std::string>& v) {
    if (v) {
        e.chaine(*v);
    } else {
        e.nul();
    }
}

template <class>
struct classe_du_membre;
template <class R, class T>
struct classe_du_membre<T R::*> {
    using type = R;
};

// Champ d'un membre de type simple ; un champ facultatif est absent s'il manque ou vaut null.
template <auto membre>
constexpr auto champ(std::string_view nom, bool requis = true) {
    using R = typename classe_du_membre<decltype(membre)>::type;
    return ChampDe<R>{{nom, requis},
                      [](Lecteur& l, R& r) { return lire_valeur(l, r.*membre); },
                      [](Ecrivain& e, const R& r) { ecrire_valeur(e, r.*membre); }};
}

// Objet (clés dans n'importe quel ordre) ou tableau de ses valeurs.
template <class R, std::size_t N>
bool lire(Lecteur& l, const Enregistrement<R, N>& description, R& r) {
    std::array<Champ, N> noms{};
    for (std::size_t i = 0; i < N; ++i) noms[i] = description.champs[i].champ;
    return l.structure(description.attendu, noms,
                       [&](std::size_t i) { return description.champs[i].lire(l, r); });
}

// Objet compact, clés dans l'ordre de déclaration.
template <class R, std::size_t N>
void ecrire(Ecrivain& e, const Enregistrement<R, N>& description, const R& r) {
    e.debut_objet();
    for (const auto& c : description.champs) {
        e.cle(c.champ.nom);
        c.ecrire(e, r);
    }
    e.fin_objet();
}

}  // namespace velmora::json
