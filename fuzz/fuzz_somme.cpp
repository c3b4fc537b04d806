// Contenu quelconque d'un fichier .sha256 : une somme acceptée a 64 chiffres hexadécimaux en
// minuscules, et le même contenu se relit de même.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    for (const std::optional<std::string>& nom :
         {std::optional<std::string>("velmora-amd64.img.gz"), std::optional<std::string>(),
          std::optional<std::string>("")}) {
        const auto somme = velmora::image::lire_texte_somme(texte, nom);
        if (!somme) {
            if (somme.message().empty()) __builtin_trap();
            continue;
        }
        if (!nom || somme->size() != 64) __builtin_trap();
        for (const char c : *somme) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) __builtin_trap();
        }
        // La somme en tête du texte, aux majuscules près.
        for (std::size_t i = 0; i < 64; ++i) {
            const char c = texte[i] >= 'A' && texte[i] <= 'F' ? texte[i] - 'A' + 'a' : texte[i];
            if (c != (*somme)[i]) __builtin_trap();
        }
    }
    return 0;
}
