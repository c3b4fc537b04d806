#include <array>
#include <chrono>

#include "plateforme/reseau.hpp"
#include "soutien/pairs.hpp"

namespace velmora::soutien {

std::optional<bool> intrus_etranger(const AdresseSocket& adresse, const std::string& texte) {
    using namespace std::chrono_literals;
    auto c = plateforme::connecter(adresse, 3s);
    if (!c || !c->envoyer(texte) || !c->delai_lecture(10s)) return std::nullopt;
    std::array<std::uint8_t, 64> tampon{};
    const auto debut = std::chrono::steady_clock::now();
    auto n = c->lire(tampon);
    if (std::chrono::steady_clock::now() - debut >= 9500ms) return false;
    return !n || *n == 0;
}

}  // namespace velmora::soutien
