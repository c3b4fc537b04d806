// Tête d'image quelconque (17 408 octets) : une table acceptée s'adapte à une clé plus grande,
// en mémoire, et la tête de la clé adaptée est elle-même une table acceptée.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "image/gpt.hpp"
#include "plateforme/peripherique.hpp"

namespace {

using namespace velmora;
using image::taille_secteur;

// Clé creuse en mémoire : seuls les secteurs écrits existent, les autres lisent des zéros.
class CleCreuse final : public plateforme::Peripherique {
  public:
    explicit CleCreuse(std::uint64_t taille) : taille_(taille) {}
    Succes positionner(std::uint64_t position) override {
        position_ = position;
        return {};
    }
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        const std::size_t n = restant(tampon.size());
        for (std::size_t fait = 0; fait < n;) {
            const std::uint64_t p = position_ + fait;
            const std::size_t dans = p % taille_secteur;
            const std::size_t k = std::min(n - fait, taille_secteur - dans);
            const auto s = secteurs_.find(p / taille_secteur);
            if (s == secteurs_.end()) {
                std::fill_n(tampon.begin() + fait, k, 0);
            } else {
                std::copy_n(s->second.begin() + dans, k, tampon.begin() + fait);
            }
            fait += k;
        }
        position_ += n;
        return n;
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override {
        const std::size_t n = restant(donnees.size());
        for (std::size_t fait = 0; fait < n;) {
            const std::uint64_t p = position_ + fait;
            const std::size_t dans = p % taille_secteur;
            const std::size_t k = std::min(n - fait, taille_secteur - dans);
            std::copy_n(donnees.begin() + fait, k, secteurs_[p / taille_secteur].begin() + dans);
            fait += k;
        }
        position_ += n;
        return n;
    }
    Succes vider() override { return {}; }

  private:
    std::size_t restant(std::size_t demande) const {
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(demande, taille_ - std::min(taille_, position_)));
    }
    std::uint64_t taille_;
    std::uint64_t position_ = 0;
    std::map<std::uint64_t, std::array<std::uint8_t, taille_secteur>> secteurs_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    std::array<std::uint8_t, image::taille_tete> tete{};
    std::memcpy(tete.data(), donnees, std::min(taille, tete.size()));
    const auto table = image::lire_table_gpt(tete);
    if (!table) {
        if (table.message().empty()) __builtin_trap();
        return 0;
    }
    // Secteurs ajoutés par la clé : les 8 octets qui suivent la tête, jusqu'à 2^34 (8 Tio de
    // plus, au-delà du champ de 32 bits du MBR).
    std::uint64_t ajout = 0;
    if (taille > tete.size()) {
        std::memcpy(&ajout, donnees + tete.size(), std::min<std::size_t>(8, taille - tete.size()));
    }
    ajout = 1 + ajout % (std::uint64_t{1} << 34);
    const std::uint64_t secteurs_image = table->lba_secours + 1;
    if (secteurs_image > (~std::uint64_t{0} / taille_secteur) - ajout) return 0;
    const std::uint64_t octets_cle = (secteurs_image + ajout) * taille_secteur;

    CleCreuse cle(octets_cle);
    if (!cle.positionner(0) || !plateforme::ecrire_tout(cle, tete)) __builtin_trap();
    if (!image::adapter_gpt(*table, cle, octets_cle)) __builtin_trap();

    std::array<std::uint8_t, image::taille_tete> relue{};
    if (!cle.positionner(0) || !plateforme::lire_exact(cle, relue)) __builtin_trap();
    const auto adaptee = image::lire_table_gpt(relue);
    const std::uint64_t dernier = octets_cle / taille_secteur - 1;
    if (!adaptee || adaptee->lba_secours != dernier || adaptee->entrees != table->entrees) {
        __builtin_trap();
    }
    // Le secours : en-tête au dernier secteur, entrées juste avant, CRC juste.
    std::array<std::uint8_t, taille_secteur> secours{};
    if (!cle.positionner(dernier * taille_secteur) || !plateforme::lire_exact(cle, secours)) {
        __builtin_trap();
    }
    if (secours != image::entete_gpt(*table, dernier - 32, dernier, 1, dernier - 32)) {
        __builtin_trap();
    }
    std::array<std::uint8_t, image::taille_entrees> entrees_secours{};
    if (!cle.positionner((dernier - 32) * taille_secteur) ||
        !plateforme::lire_exact(cle, entrees_secours) || entrees_secours != table->entrees) {
        __builtin_trap();
    }
    return 0;
}
