// Décompression gzip de l'archive : un ou plusieurs membres lus comme un seul flux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "commun/resultat.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

// Flux gzip de un ou plusieurs membres, lu à travers un tampon de 8 192 octets (ou de
// `taille_tampon`). Les tailles sont suivies sur 64 bits.
class LecteurGzip {
  public:
    explicit LecteurGzip(plateforme::Peripherique& source, std::size_t taille_tampon = 8192);
    LecteurGzip(LecteurGzip&&) noexcept;
    ~LecteurGzip();
    // Au plus `tampon.size()` octets décompressés ; 0 à la fin du flux.
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon);
    // Exactement `tampon.size()` octets, sinon "failed to fill whole buffer".
    Succes lire_exact(std::span<std::uint8_t> tampon);

    struct Etat;

  private:
    std::unique_ptr<Etat> etat_;
};

}  // namespace velmora::image
