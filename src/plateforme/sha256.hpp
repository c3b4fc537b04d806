// L'empreinte SHA-256 du système.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace velmora::plateforme {

// SHA-256 incrémental (libcrypto sur Linux, CNG sur Windows).
class Sha256 {
  public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    ~Sha256();
    void ajouter(std::span<const std::uint8_t> donnees);
    std::array<std::uint8_t, 32> finir();

    struct Etat;

  private:
    std::unique_ptr<Etat> etat_;
};

}  // namespace velmora::plateforme
