#pragma once

#include <cstdint>
#include <span>

#include "commun/resultat.hpp"

namespace velmora::plateforme {

// Octets du générateur cryptographique du système (ProcessPrng, getrandom).
Succes tirer_hasard(std::span<std::uint8_t> octets);

}  // namespace velmora::plateforme
