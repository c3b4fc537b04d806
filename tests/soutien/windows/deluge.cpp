#include "soutien/deluge.hpp"

namespace velmora::soutien {

// Sous Windows, pas de processus d'un autre compte à lancer ici : le déluge n'est pas possible.
Deluge::Deluge(const AdresseSocket&, int, std::chrono::milliseconds, long) {}

std::vector<long> Deluge::attendre() {
    return {};
}

Deluge::~Deluge() = default;

}  // namespace velmora::soutien
