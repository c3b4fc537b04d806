// La table GPT de l'image : lecture, contrôle, et réécriture pour une clé plus grande.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "commun/resultat.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

inline constexpr std::size_t taille_secteur = 512;
inline constexpr std::size_t taille_entrees = 16384;  // 128 entrées de 128 octets
inline constexpr std::size_t taille_tete = 17408;     // LBA 0 à 33

// La table de partitions de l'image, telle que stockée dans ses 34 premiers secteurs.
struct TableGpt {
    std::array<std::uint8_t, taille_entrees> entrees{};
    std::array<std::uint8_t, taille_secteur> mbr{};
    std::array<std::uint8_t, taille_secteur> entete{};
    std::uint64_t lba_secours = 0;
};

// CRC-32 IEEE 802.3, celui de l'UEFI pour les en-têtes et les entrées GPT.
std::uint32_t crc32(std::span<const std::uint8_t> octets);

// Nom UTF-8 de l'entrée `index` ; une demi-paire de substitution isolée devient U+FFFD.
std::string nom_partition(std::span<const std::uint8_t, taille_entrees> entrees, std::size_t index);

// Contrôle la tête de l'image ; un seul message pour tout écart.
Resultat<TableGpt> lire_table_gpt(std::span<const std::uint8_t, taille_tete> tete);

// En-tête de l'image avec d'autres LBA ; LastUsableLBA = `lba_entrees_secours` - 1.
std::array<std::uint8_t, taille_secteur> entete_gpt(const TableGpt& table,
                                                    std::uint64_t lba_entrees_secours,
                                                    std::uint64_t mon_lba,
                                                    std::uint64_t lba_alterne,
                                                    std::uint64_t lba_entrees);

// Déplace la GPT de secours à la fin de la clé et la relit ; la clé est plus grande que
// l'image et `octets_cle` un multiple de 512.
Succes adapter_gpt(const TableGpt& table, plateforme::Peripherique& disque,
                   std::uint64_t octets_cle);

// Champs petit-boutistes d'un secteur.
std::uint32_t lire_u32(std::span<const std::uint8_t> octets, std::size_t position);
std::uint64_t lire_u64(std::span<const std::uint8_t> octets, std::size_t position);
void ecrire_u32(std::span<std::uint8_t> octets, std::size_t position, std::uint32_t valeur);
void ecrire_u64(std::span<std::uint8_t> octets, std::size_t position, std::uint64_t valeur);

}  // namespace velmora::image
