#include "image/gpt.hpp"

#include <isa-l/crc.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "commun/texte.hpp"

namespace velmora::image {

namespace {

constexpr std::string_view table_inattendue =
    "L’image ne contient pas la table GPT Velmora attendue.";
constexpr std::string_view noms_attendus[] = {"grub-bios", "velmora-efi", "velmora-systeme"};

// Décalages dans l'en-tête GPT (UEFI).
constexpr std::size_t off_taille_entete = 12;
constexpr std::size_t off_crc_entete = 16;
constexpr std::size_t off_mon_lba = 24;
constexpr std::size_t off_lba_alterne = 32;
constexpr std::size_t off_dernier_utilisable = 48;
constexpr std::size_t off_lba_entrees = 72;
constexpr std::size_t off_nombre_entrees = 80;
constexpr std::size_t off_taille_entree = 84;
constexpr std::size_t off_crc_entrees = 88;

bool entete_valide(std::span<std::uint8_t, taille_secteur> entete) {
    if (std::memcmp(entete.data(), "EFI PART", 8) != 0) return false;
    if (lire_u64(entete, off_mon_lba) != 1 || lire_u64(entete, off_lba_entrees) != 2) return false;
    if (lire_u32(entete, off_nombre_entrees) != 128 || lire_u32(entete, off_taille_entree) != 128)
        return false;
    const std::uint32_t taille = lire_u32(entete, off_taille_entete);
    if (taille < 92 || taille > taille_secteur) return false;
    const std::uint32_t stocke = lire_u32(entete, off_crc_entete);
    ecrire_u32(entete, off_crc_entete, 0);
    const bool crc_ok = crc32(entete.first(taille)) == stocke;
    ecrire_u32(entete, off_crc_entete, stocke);
    return crc_ok;
}

}  // namespace

std::uint32_t lire_u32(std::span<const std::uint8_t> o, std::size_t p) {
    return static_cast<std::uint32_t>(o[p]) | static_cast<std::uint32_t>(o[p + 1]) << 8 |
           static_cast<std::uint32_t>(o[p + 2]) << 16 | static_cast<std::uint32_t>(o[p + 3]) << 24;
}

std::uint64_t lire_u64(std::span<const std::uint8_t> o, std::size_t p) {
    return static_cast<std::uint64_t>(lire_u32(o, p)) |
           static_cast<std::uint64_t>(lire_u32(o, p + 4)) << 32;
}

void ecrire_u32(std::span<std::uint8_t> o, std::size_t p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o[p + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void ecrire_u64(std::span<std::uint8_t> o, std::size_t p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) o[p + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t crc32(std::span<const std::uint8_t> octets) {
    // Le CRC-32 de gzip (IEEE 802.3, réfléchi, valeur initiale et XOR final à 0xFFFFFFFF).
    return crc32_gzip_refl(0, octets.data(), octets.size());
}

std::string nom_partition(std::span<const std::uint8_t, taille_entrees> entrees,
                          std::size_t index) {
    const auto nom = std::span(entrees).subspan(index * 128 + 56, 72);
    std::u16string unites;
    for (std::size_t i = 0; i < 36; ++i) {
        const char16_t u = static_cast<char16_t>(nom[2 * i] | nom[2 * i + 1] << 8);
        if (u == 0) break;
        unites += u;
    }
    std::string sortie;
    for (std::size_t i = 0; i < unites.size(); ++i) {
        const char16_t u = unites[i];
        const bool haute = u >= 0xD800 && u <= 0xDBFF;
        const bool basse_suit =
            i + 1 < unites.size() && unites[i + 1] >= 0xDC00 && unites[i + 1] <= 0xDFFF;
        if (haute && basse_suit) {
            ajouter_utf8(sortie, 0x10000 + ((u - 0xD800) << 10) + (unites[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            ajouter_utf8(sortie, 0xFFFD);
        } else {
            ajouter_utf8(sortie, u);
        }
    }
    return sortie;
}

Resultat<TableGpt> lire_table_gpt(std::span<const std::uint8_t, taille_tete> tete) {
    const auto refus = [] { return echec(std::string(table_inattendue)); };
    if (tete[450] != 0xEE || tete[510] != 0x55 || tete[511] != 0xAA) return refus();

    TableGpt table;
    std::copy_n(tete.begin() + taille_secteur, taille_secteur, table.entete.begin());
    if (!entete_valide(table.entete)) return refus();

    std::copy_n(tete.begin() + 2 * taille_secteur, taille_entrees, table.entrees.begin());
    if (crc32(table.entrees) != lire_u32(table.entete, off_crc_entrees)) return refus();

    for (std::size_t i = 0; i < 3; ++i) {
        if (nom_partition(table.entrees, i) != noms_attendus[i]) return refus();
    }

    const std::uint64_t alterne = lire_u64(table.entete, off_lba_alterne);
    const std::uint64_t dernier = lire_u64(table.entete, off_dernier_utilisable);
    const std::uint64_t fin_systeme = lire_u64(table.entrees, 2 * 128 + 40);
    // 68 d'abord : la soustraction suivante ne peut plus déborder.
    if (alterne < 68 || dernier > alterne - 33 || fin_systeme > dernier) return refus();

    std::copy_n(tete.begin(), taille_secteur, table.mbr.begin());
    table.lba_secours = alterne;
    return table;
}

std::array<std::uint8_t, taille_secteur> entete_gpt(const TableGpt& table,
                                                    std::uint64_t lba_entrees_secours,
                                                    std::uint64_t mon_lba,
                                                    std::uint64_t lba_alterne,
                                                    std::uint64_t lba_entrees) {
    auto entete = table.entete;
    ecrire_u64(entete, off_mon_lba, mon_lba);
    ecrire_u64(entete, off_lba_alterne, lba_alterne);
    ecrire_u64(entete, off_lba_entrees, lba_entrees);
    ecrire_u64(entete, off_dernier_utilisable, lba_entrees_secours - 1);
    ecrire_u32(entete, off_crc_entete, 0);
    // Borné au secteur : une table qui n'a pas passé lire_table_gpt ne déborde pas.
    const std::size_t taille =
        std::min<std::size_t>(lire_u32(entete, off_taille_entete), taille_secteur);
    ecrire_u32(entete, off_crc_entete, crc32(std::span(entete).first(taille)));
    return entete;
}

}  // namespace velmora::image
