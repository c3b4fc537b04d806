// Ligne quelconque du canal de contrôle : un événement lu se réécrit puis se relit à l'identique.
#include <cmath>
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
    // Une fraction hors des flottants 32 bits devient l'infini, écrit null : cette ligne-là ne
    // se relit pas, par choix.
    const auto* p = std::get_if<Progression>(&*lu);
    if (p && !std::isfinite(p->fraction)) {
        if (ecrit.find(R"("fraction":null)") == std::string::npos || lire_evenement(ecrit)) {
            __builtin_trap();
        }
        return 0;
    }
    const auto relu = lire_evenement(ecrit);
    if (!relu || ecrire_evenement(*relu) != ecrit) __builtin_trap();
    return 0;
}
