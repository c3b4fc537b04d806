// Chemin de volume et identifiant de disque quelconques, comme la requête des volumes et la
// demande les donnent : un chemin accepté a l'une des deux formes, un numéro relu se réécrit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "disques/windows/powershell.hpp"

namespace {

bool hexa_ou_tiret(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace velmora::disques;
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    if (est_chemin_volume(texte)) {
        const bool lettre = texte.size() == 6 && texte.substr(0, 4) == "\\\\.\\" &&
                            texte[4] >= 'A' && texte[4] <= 'Z' && texte[5] == ':';
        bool guid = texte.size() == 49 && texte.substr(0, 11) == "\\\\?\\Volume{" &&
                    texte.substr(47) == "}\\";
        for (std::size_t i = 11; guid && i < 47; ++i) guid = hexa_ou_tiret(texte[i]);
        if (!lettre && !guid) __builtin_trap();
    }
    if (const auto numero = lire_numero_disque(texte)) {
        const std::string relu = "PhysicalDrive" + std::to_string(*numero);
        const auto encore = lire_numero_disque(relu);
        if (!encore || *encore != *numero) __builtin_trap();
    }
    return 0;
}
