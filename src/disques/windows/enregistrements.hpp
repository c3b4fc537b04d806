// La ligne de la requête PowerShell des disques, et la lecture de ce que ses scripts impriment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"

namespace velmora::disques {

// Une ligne de la requête des disques USB ; noms des propriétés de Windows.
struct Entree {
    std::uint32_t Number = 0;
    std::optional<std::string> FriendlyName;
    std::uint64_t Size = 0;
    std::uint32_t LogicalSectorSize = 0;
    std::optional<std::string> Path;
    std::optional<std::string> UniqueId;
};

// Le tableau JSON que la requête imprime.
Resultat<std::vector<Entree>> lire_entrees(std::string_view json);
// Le tableau JSON de chaînes que la requête des volumes imprime.
Resultat<std::vector<std::string>> lire_chemins_volumes(std::string_view json);

}  // namespace velmora::disques
