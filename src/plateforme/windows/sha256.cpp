#include <windows.h>

#include <cstdlib>

#include "plateforme/sha256.hpp"
#include "plateforme/windows/cng.hpp"

namespace velmora::plateforme {

namespace {
// Sans empreinte, aucune vérification n'a de sens : on s'arrête net.
void exiger(NTSTATUS statut) {
    if (statut < 0) std::abort();
}

const windows::Cng& cng_exige() {
    const auto* f = windows::cng();
    if (f == nullptr) std::abort();
    return *f;
}
}  // namespace

struct Sha256::Etat {
    const windows::Cng& f = cng_exige();
    BCRYPT_ALG_HANDLE algorithme = nullptr;
    BCRYPT_HASH_HANDLE empreinte = nullptr;
    ~Etat() {
        if (empreinte != nullptr) f.detruire_empreinte(empreinte);
        if (algorithme != nullptr) f.fermer_algorithme(algorithme, 0);
    }
};

Sha256::Sha256() : etat_(std::make_unique<Etat>()) {
    exiger(etat_->f.ouvrir_algorithme(&etat_->algorithme, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    // Objet de hachage alloué par CNG lui-même (Windows 7 et au-delà).
    exiger(
        etat_->f.creer_empreinte(etat_->algorithme, &etat_->empreinte, nullptr, 0, nullptr, 0, 0));
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::ajouter(std::span<const std::uint8_t> donnees) {
    // BCryptHashData prend une longueur de 32 bits.
    while (!donnees.empty()) {
        const ULONG n =
            donnees.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(donnees.size());
        exiger(etat_->f.ajouter(etat_->empreinte, const_cast<PUCHAR>(donnees.data()), n, 0));
        donnees = donnees.subspan(n);
    }
}

std::array<std::uint8_t, 32> Sha256::finir() {
    std::array<std::uint8_t, 32> somme{};
    exiger(etat_->f.finir(etat_->empreinte, somme.data(), static_cast<ULONG>(somme.size()), 0));
    return somme;
}

}  // namespace velmora::plateforme
