// Images Velmora fabriquées champ par champ : MBR protecteur, GPT primaire et de secours.
// Sans GoogleTest ni couche plateforme : l'outil d'image d'exemple s'en sert aussi.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::soutien {

struct PartitionModele {
    std::u16string nom;  // 36 unités au plus ; sans zéro final s'il les remplit toutes
    std::uint64_t debut = 0;
    std::uint64_t fin = 0;  // EndingLBA, inclus
    std::array<std::uint8_t, 16> type{};
    std::array<std::uint8_t, 16> guid{};
    std::uint64_t attributs = 0;
};

struct ModeleImage {
    std::uint64_t lba_secours = 127;      // AlternateLBA ; l'image finit par ce secteur
    std::optional<std::uint64_t> octets;  // longueur produite ; défaut (lba_secours + 1) × 512

    std::uint8_t type_mbr = 0xEE;
    std::size_t enregistrement_protecteur = 0;  // 0 à 3
    std::array<std::uint8_t, 2> signature_mbr{0x55, 0xAA};

    std::string signature = "EFI PART";
    std::uint32_t revision = 0x00010000;
    std::uint32_t taille_entete = 92;
    std::uint64_t mon_lba = 1;
    std::optional<std::uint64_t> lba_alterne;  // défaut lba_secours
    std::uint64_t premier_utilisable = 34;
    std::optional<std::uint64_t> dernier_utilisable;  // défaut lba_secours - 33
    std::uint64_t lba_entrees = 2;
    std::uint32_t nombre_entrees = 128;
    std::uint32_t taille_entree = 128;
    std::optional<std::uint32_t> crc_entete;   // défaut : le bon
    std::optional<std::uint32_t> crc_entrees;  // défaut : le bon
    std::array<std::uint8_t, 16> guid_disque{0x56, 0x45, 0x4C, 0x4D, 0x4F, 0x52, 0x41};
    std::uint8_t remplissage_entete = 0;  // octets du secteur d'en-tête au-delà de HeaderSize

    // Défaut : "grub-bios", "velmora-efi", "velmora-systeme" qui se partagent la zone utile.
    std::optional<std::vector<PartitionModele>> partitions;
    bool secours = true;       // entrées et en-tête de secours à la fin
    std::uint32_t graine = 1;  // contenu pseudo-aléatoire des partitions
};

std::uint32_t crc32_ieee(std::span<const std::uint8_t> octets);

// Les trois partitions attendues, dans la zone utile [premier, dernier].
std::vector<PartitionModele> partitions_velmora(std::uint64_t premier, std::uint64_t dernier);

// Un GUID écrit "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", dans l'ordre d'octets de la GPT.
std::array<std::uint8_t, 16> guid(const char* texte);
extern const std::array<std::uint8_t, 16> type_bios_boot;
extern const std::array<std::uint8_t, 16> type_efi;
extern const std::array<std::uint8_t, 16> type_linux;

// Le nom en UTF-16 d'un texte ASCII.
std::u16string nom16(const std::string& ascii);

// LBA 0 à 33 : MBR, en-tête primaire, tableau d'entrées (17 408 octets).
std::vector<std::uint8_t> tete_gpt(const ModeleImage& modele);
// Les 33 derniers secteurs : entrées de secours puis en-tête de secours.
std::vector<std::uint8_t> queue_gpt(const ModeleImage& modele);
// L'image entière : tête, contenu, queue ; longueur `octets` si donnée.
std::vector<std::uint8_t> fabriquer_image(const ModeleImage& modele);

// Contenu réaliste d'un bloc : suites de zéros, texte, données incompressibles.
void remplir_contenu(std::span<std::uint8_t> bloc, std::uint64_t position, std::uint32_t graine);

}  // namespace velmora::soutien
