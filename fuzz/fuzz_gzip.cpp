// Archive quelconque lue par le lecteur gzip multi-membres, par son interface seule : la
// sortie et l'issue ne dépendent ni de la taille des lectures, ni de ce que la source rend à
// chaque appel. La sortie est plafonnée : une bombe de décompression ne coûte que le plafond.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/lecteur_gzip.hpp"
#include "plateforme/peripherique.hpp"

namespace {

using namespace velmora;

constexpr std::size_t plafond = 1 << 20;

// Source en mémoire qui rend au plus `morceau` octets par lecture.
class Source final : public plateforme::Peripherique {
  public:
    Source(std::span<const std::uint8_t> octets, std::size_t morceau)
        : octets_(octets), morceau_(morceau) {}
    Succes positionner(std::uint64_t position) override {
        position_ = std::min<std::uint64_t>(position, octets_.size());
        return {};
    }
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        const std::size_t n = std::min({tampon.size(), morceau_, octets_.size() - position_});
        std::copy_n(octets_.begin() + position_, n, tampon.begin());
        position_ += n;
        return n;
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t>) override {
        return echec("lecture seule");
    }
    Succes vider() override { return {}; }

  private:
    std::span<const std::uint8_t> octets_;
    std::size_t morceau_;
    std::size_t position_ = 0;
};

struct Issue {
    std::vector<std::uint8_t> sortie;
    bool finie = false;                 // fin du flux atteinte avant le plafond
    std::optional<std::string> erreur;  // erreur rencontrée avant le plafond
};

// Lectures de tailles `tailles` (en boucle) jusqu'à la fin, l'erreur ou le plafond.
Issue decompresser(std::span<const std::uint8_t> archive, std::size_t morceau,
                   std::span<const std::size_t> tailles) {
    Source source(archive, morceau);
    image::LecteurGzip lecteur(source);
    Issue issue;
    std::vector<std::uint8_t> tampon;
    for (std::size_t k = 0; issue.sortie.size() < plafond; ++k) {
        tampon.assign(tailles[k % tailles.size()], 0xA5);
        const auto n = lecteur.lire(tampon);
        if (!n) {
            if (n.message().empty()) __builtin_trap();
            issue.erreur = n.message();
            // Une erreur reste l'erreur de toutes les lectures suivantes.
            const auto encore = lecteur.lire(tampon);
            if (encore || encore.message() != *issue.erreur) __builtin_trap();
            break;
        }
        if (*n > tampon.size()) __builtin_trap();
        if (*n == 0 && !tampon.empty()) {
            issue.finie = true;
            const auto encore = lecteur.lire(tampon);
            if (!encore || *encore != 0) __builtin_trap();
            break;
        }
        issue.sortie.insert(issue.sortie.end(), tampon.begin(), tampon.begin() + *n);
    }
    if (issue.sortie.size() > plafond) issue.sortie.resize(plafond);
    return issue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille < 1) return 0;
    // Le premier octet choisit le découpage de la source et des lectures.
    const std::uint8_t choix = donnees[0];
    const std::span<const std::uint8_t> archive(donnees + 1, taille - 1);
    static constexpr std::size_t grandes[] = {256 << 10};
    const std::size_t petites[] = {1u + choix % 7, 0, 4096u + choix, 3, 65536};

    const Issue reference = decompresser(archive, archive.size() + 1, grandes);
    const Issue morcelee = decompresser(archive, 1u + (choix >> 3), petites);
    const std::size_t commun = std::min(reference.sortie.size(), morcelee.sortie.size());
    if (!std::equal(reference.sortie.begin(), reference.sortie.begin() + commun,
                    morcelee.sortie.begin())) {
        __builtin_trap();
    }
    // Avant le plafond, l'issue est la même : fin au même octet, ou la même erreur (ce qu'une
    // lecture en échec avait décompressé est perdu : la sortie peut y être plus courte).
    if (reference.sortie.size() < plafond && morcelee.sortie.size() < plafond) {
        if (reference.finie != morcelee.finie || reference.erreur != morcelee.erreur) {
            __builtin_trap();
        }
        if (reference.finie && reference.sortie.size() != morcelee.sortie.size()) __builtin_trap();
    }
    return 0;
}
