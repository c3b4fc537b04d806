// Lecteur de lignes du canal : des octets quelconques, reçus en morceaux de tailles quelconques
// (le premier octet de chaque morceau en donne la taille), se découpent en lignes qui, mises
// bout à bout, redonnent exactement le flux ; aucune ne dépasse la borne de plus d'un tampon.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "elevation/lecteur_lignes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using velmora::elevation::LecteurLignes;
    if (taille < 1) return 0;
    // Une petite borne, pour que les lignes trop longues arrivent souvent.
    const std::size_t borne = 1 + donnees[0] % 64;
    LecteurLignes lecteur(borne);
    std::string flux;
    std::string relu;
    std::size_t i = 1;
    bool fini = false;
    while (!fini) {
        if (auto ligne = lecteur.prendre_ligne()) {
            if (ligne->octets.empty() && !ligne->trop_longue) {
                fini = true;  // la fin du flux
                break;
            }
            const auto lf = ligne->octets.find('\n');
            // Un LF ne peut être que le dernier octet d'une ligne.
            if (lf != std::string::npos && lf + 1 != ligne->octets.size()) __builtin_trap();
            // La borne est vue après chaque morceau ajouté : la mémoire reste bornée.
            if (ligne->octets.size() > borne + velmora::elevation::taille_tampon_canal) {
                __builtin_trap();
            }
            if (!ligne->trop_longue && ligne->octets.size() > borne + 1) __builtin_trap();
            if (!ligne->trop_longue && lf == std::string::npos && i < taille) __builtin_trap();
            relu += ligne->octets;
            continue;
        }
        // Un morceau : sa taille, puis ses octets ; rien de plus, c'est la fin du flux.
        auto tampon = lecteur.a_remplir();
        std::size_t n = 0;
        if (i < taille) {
            n = 1 + donnees[i++] % 64;
            if (n > taille - i) n = taille - i;
            if (n > tampon.size()) n = tampon.size();
            std::memcpy(tampon.data(), donnees + i, n);
            flux.append(reinterpret_cast<const char*>(donnees + i), n);
            i += n;
        }
        lecteur.recus(n);
    }
    if (relu != flux) __builtin_trap();
    return 0;
}
