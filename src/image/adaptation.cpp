#include <algorithm>
#include <vector>

#include "image/gpt.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

namespace {

struct Zone {
    std::uint64_t position;
    std::span<const std::uint8_t> octets;
};

Succes ecrire_zone(plateforme::Peripherique& disque, const Zone& zone) {
    if (auto r = disque.positionner(zone.position); !r) return r;
    return plateforme::ecrire_tout(disque, zone.octets);
}

Succes relire_zone(plateforme::Peripherique& disque, const Zone& zone) {
    if (auto r = disque.positionner(zone.position); !r) return r;
    std::vector<std::uint8_t> relu(zone.octets.size());
    if (auto r = plateforme::lire_exact(disque, relu); !r) return r;
    if (!std::equal(relu.begin(), relu.end(), zone.octets.begin())) {
        return echec("La table GPT adaptée n’a pas pu être vérifiée.");
    }
    return {};
}

}  // namespace

Succes adapter_gpt(const TableGpt& table, plateforme::Peripherique& disque,
                   std::uint64_t octets_cle) {
    const std::uint64_t dernier = octets_cle / taille_secteur - 1;
    const std::uint64_t entrees_secours = dernier - 32;

    auto mbr = table.mbr;
    // Le champ de taille du MBR n'a que 32 bits : au-delà de 2 Tio il sature.
    ecrire_u32(mbr, 458, static_cast<std::uint32_t>(std::min<std::uint64_t>(dernier, 0xFFFFFFFF)));
    const auto primaire = entete_gpt(table, entrees_secours, 1, dernier, 2);
    const auto secours = entete_gpt(table, entrees_secours, dernier, 1, entrees_secours);

    // Le secours d'abord, le MBR en dernier : tant que le primaire n'est pas réécrit,
    // la clé reste décrite par la table de l'image.
    const Zone zones[] = {
        {entrees_secours * taille_secteur, table.entrees},
        {dernier * taille_secteur, secours},
        {taille_secteur, primaire},
        {0, mbr},
    };
    for (const auto& zone : zones) {
        if (auto r = ecrire_zone(disque, zone); !r) return r;
    }
    if (auto r = disque.vider(); !r) return r;
    for (const auto& zone : zones) {
        if (auto r = relire_zone(disque, zone); !r) return r;
    }
    return {};
}

}  // namespace velmora::image
