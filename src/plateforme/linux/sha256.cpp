#include <openssl/evp.h>

#include <cstdlib>

#include "plateforme/sha256.hpp"

namespace velmora::plateforme {

struct Sha256::Etat {
    EVP_MD_CTX* ctx = nullptr;
    ~Etat() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : etat_(std::make_unique<Etat>()) {
    etat_->ctx = EVP_MD_CTX_new();
    // Sans empreinte, aucune vérification n'a de sens : on s'arrête net.
    if (etat_->ctx == nullptr || EVP_DigestInit_ex(etat_->ctx, EVP_sha256(), nullptr) != 1) {
        std::abort();
    }
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::ajouter(std::span<const std::uint8_t> donnees) {
    if (EVP_DigestUpdate(etat_->ctx, donnees.data(), donnees.size()) != 1) std::abort();
}

std::array<std::uint8_t, 32> Sha256::finir() {
    std::array<std::uint8_t, 32> somme{};
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(etat_->ctx, somme.data(), &n) != 1 || n != somme.size()) std::abort();
    return somme;
}

}  // namespace velmora::plateforme
