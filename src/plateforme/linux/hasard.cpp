#include <sys/random.h>

#include <cerrno>

#include "plateforme/erreurs.hpp"
#include "plateforme/hasard.hpp"

namespace velmora::plateforme {

Succes tirer_hasard(std::span<std::uint8_t> octets) {
    while (!octets.empty()) {
        const ssize_t n = ::getrandom(octets.data(), octets.size(), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return echec(texte_derniere_erreur());
        }
        octets = octets.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace velmora::plateforme
