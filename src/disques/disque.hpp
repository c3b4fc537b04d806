// Le disque éligible, tel que l'inventaire du système le décrit.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::disques {

// La taille de secteur logique que l'image exige de la clé.
inline constexpr std::uint32_t secteur_requis = 512;

// Un disque USB que le système peut effacer.
struct Disque {
    std::string identifiant;  // Windows : "PhysicalDrive" et le numéro ; Linux : /dev/…
    std::string modele;
    std::uint64_t octets = 0;
    std::uint32_t secteur = 0;
    std::string empreinte;  // Windows : Path, ":", UniqueId ; Linux : le chemin vu depuis /sys
    friend bool operator==(const Disque&, const Disque&) = default;
};

}  // namespace velmora::disques
