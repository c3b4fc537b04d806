// Ligne quelconque du canal de contrôle : un événement lu se réécrit puis se relit à l'identique.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installateur/demande.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace velmora::installateur;
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto lu = lire_evenement(texte);
    if (!lu) return 0;
    const std::string ecrit = ecrire_evenement(*lu);
    const auto relu = lire_evenement(ecrit);
    if (!relu || ecrire_evenement(*relu) != ecrit) __builtin_trap();
    return 0;
}
