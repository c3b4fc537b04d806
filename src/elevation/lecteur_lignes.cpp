#include "elevation/lecteur_lignes.hpp"

#include <cstring>
#include <utility>

namespace velmora::elevation {

std::optional<Ligne> LecteurLignes::prendre_ligne() {
    while (debut_ < fin_) {
        const auto* d = tampon_.data() + debut_;
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(d, '\n', fin_ - debut_));
        const std::size_t pris = lf ? static_cast<std::size_t>(lf - d) + 1 : fin_ - debut_;
        ligne_.append(reinterpret_cast<const char*>(d), pris);
        debut_ += pris;
        // La borne garde la mémoire sous contrôle face à un pair qui n'envoie jamais de LF.
        if (ligne_.size() > longueur_max_ + 1 || (!lf && ligne_.size() > longueur_max_)) {
            Ligne longue{std::exchange(ligne_, {}), true};
            return longue;
        }
        if (lf) return Ligne{std::exchange(ligne_, {}), false};
    }
    if (fin_flux_) return Ligne{std::exchange(ligne_, {}), false};
    return std::nullopt;
}

void LecteurLignes::recus(std::size_t n) {
    debut_ = 0;
    fin_ = n < tampon_.size() ? n : tampon_.size();
    if (n == 0) fin_flux_ = true;
}

}  // namespace velmora::elevation
