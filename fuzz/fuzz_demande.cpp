// JSON quelconque lu comme une demande : une demande lue se réécrit puis se relit à l'identique.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installateur/demande.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace velmora::installateur;
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto lue = lire_demande(texte);
    if (!lue) return 0;
    const auto ecrite = ecrire_demande(*lue);
    if (!ecrite) __builtin_trap();
    const auto relue = lire_demande(*ecrite);
    if (!relue) __builtin_trap();
    const auto reecrite = ecrire_demande(*relue);
    if (!reecrite || *reecrite != *ecrite) __builtin_trap();
    return 0;
}
