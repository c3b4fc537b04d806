// Sortie quelconque de la requête des disques et de celle des volumes : jamais de plantage.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "disques/windows/enregistrements.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto entrees = velmora::disques::lire_entrees(texte);
    if (!entrees && entrees.message().empty()) __builtin_trap();
    const auto chemins = velmora::disques::lire_chemins_volumes(texte);
    if (!chemins && chemins.message().empty()) __builtin_trap();
    return 0;
}
