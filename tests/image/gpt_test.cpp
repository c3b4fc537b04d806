#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/gpt.hpp"
#include "soutien/modele_gpt.hpp"

namespace {

using namespace velmora::image;
using velmora::soutien::ModeleImage;
using velmora::soutien::nom16;
using velmora::soutien::PartitionModele;

constexpr const char* table_inattendue = "L’image ne contient pas la table GPT Velmora attendue.";

velmora::Resultat<TableGpt> lire(const std::vector<std::uint8_t>& tete) {
    return lire_table_gpt(std::span<const std::uint8_t, taille_tete>(tete.data(), taille_tete));
}

TEST(Crc32, ValeurDeReference) {
    const std::string s = "123456789";
    EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}), 0xCBF43926u);
}

TEST(LireTableGpt, ImageStandard) {
    ModeleImage m;
    m.lba_secours = 5000;
    const auto tete = velmora::soutien::tete_gpt(m);
    auto table = lire(tete);
    ASSERT_TRUE(table) << table.message();
    EXPECT_EQ(table->lba_secours, 5000u);
    EXPECT_TRUE(std::equal(table->mbr.begin(), table->mbr.end(), tete.begin()));
    EXPECT_TRUE(std::equal(table->entete.begin(), table->entete.end(), tete.begin() + 512));
    EXPECT_TRUE(std::equal(table->entrees.begin(), table->entrees.end(), tete.begin() + 1024));
}

struct Cas {
    const char* nom;
    bool accepte;
    std::function<void(ModeleImage&)> modele = [](ModeleImage&) {};
    std::function<void(std::vector<std::uint8_t>&)> tete = [](std::vector<std::uint8_t>&) {};
};

std::vector<PartitionModele> trois(std::uint64_t fin_systeme) {
    return {{nom16("grub-bios"), 34, 40},
            {nom16("velmora-efi"), 41, 60},
            {nom16("velmora-systeme"), 61, fin_systeme}};
}

TEST(LireTableGpt, ChaqueExigenceEtSesBornes) {
    const auto octet = [](std::size_t pos, std::uint8_t x = 0x01) {
        return [pos, x](std::vector<std::uint8_t>& t) { t[pos] ^= x; };
    };
    const std::vector<Cas> cas = {
        {"HeaderSize 92", true, [](ModeleImage& m) { m.taille_entete = 92; }},
        {"HeaderSize 512", true, [](ModeleImage& m) { m.taille_entete = 512; }},
        {"HeaderSize 91", false, [](ModeleImage& m) { m.taille_entete = 91; }},
        {"HeaderSize 513", false, [](ModeleImage& m) { m.taille_entete = 513; }},
        {"octet 200 de l'en-tête hors HeaderSize 92", true, {}, octet(512 + 200)},
        {"octet 200 de l'en-tête sous HeaderSize 300", false,
         [](ModeleImage& m) { m.taille_entete = 300; }, octet(512 + 200)},
        {"remplissage au-delà de HeaderSize", true,
         [](ModeleImage& m) { m.remplissage_entete = 0xA5; }},
        {"octet du DiskGUID", false, {}, octet(512 + 60)},
        {"CRC d'en-tête faux", false, [](ModeleImage& m) { m.crc_entete = 0x12345678; }},
        {"octet du tableau d'entrées", false, {}, octet(1024 + 5000)},
        {"octet d'une entrée vide à la fin", false, {}, octet(17407)},
        {"CRC des entrées faux", false, [](ModeleImage& m) { m.crc_entrees = 0; }},
        {"octets du MBR hors 450, 510, 511",
         true,
         {},
         [](std::vector<std::uint8_t>& t) {
             t[0] = 0xEB;
             t[446] = 0x80;
             t[458] ^= 0xFF;
             t[509] = 7;
         }},
        {"révision 1.0", true, [](ModeleImage& m) { m.revision = 0x00010000; }},
        {"autre révision", true, [](ModeleImage& m) { m.revision = 0x00020005; }},
        {"type MBR 0x83", false, [](ModeleImage& m) { m.type_mbr = 0x83; }},
        {"0xEE dans le deuxième enregistrement", false,
         [](ModeleImage& m) { m.enregistrement_protecteur = 1; }},
        {"signature MBR 55 AB", false,
         [](ModeleImage& m) {
             m.signature_mbr = {0x55, 0xAB};
         }},
        {"signature MBR AA 55", false,
         [](ModeleImage& m) {
             m.signature_mbr = {0xAA, 0x55};
         }},
        {"signature EFI PARU", false, [](ModeleImage& m) { m.signature = "EFI PARU"; }},
        {"MyLBA 2", false, [](ModeleImage& m) { m.mon_lba = 2; }},
        {"PartitionEntryLBA 3", false, [](ModeleImage& m) { m.lba_entrees = 3; }},
        {"127 entrées", false, [](ModeleImage& m) { m.nombre_entrees = 127; }},
        {"entrées de 256 octets", false, [](ModeleImage& m) { m.taille_entree = 256; }},
        {"AlternateLBA 67", false, [](ModeleImage& m) { m.lba_secours = 67; }},
        {"AlternateLBA 68", true, [](ModeleImage& m) { m.lba_secours = 68; }},
        {"LastUsableLBA = AlternateLBA - 33", true,
         [](ModeleImage& m) {
             m.lba_secours = 200;
             m.dernier_utilisable = 167;
         }},
        {"LastUsableLBA = AlternateLBA - 32", false,
         [](ModeleImage& m) {
             m.lba_secours = 200;
             m.dernier_utilisable = 168;
         }},
        {"entrée 2 finit sur LastUsableLBA", true,
         [](ModeleImage& m) {
             m.lba_secours = 200;
             m.dernier_utilisable = 150;
             m.partitions = trois(150);
         }},
        {"entrée 2 un secteur au-delà", false,
         [](ModeleImage& m) {
             m.lba_secours = 200;
             m.dernier_utilisable = 150;
             m.partitions = trois(151);
         }},
        {"quatrième partition quelconque", true,
         [](ModeleImage& m) {
             auto p = trois(90);
             p.push_back({nom16("n'importe quoi"), 5, 1'000'000'000});
             m.partitions = p;
         }},
        {"nom en capitales", false,
         [](ModeleImage& m) {
             auto p = trois(90);
             p[0].nom = nom16("Grub-bios");
             m.partitions = p;
         }},
        {"noms dans un autre ordre", false,
         [](ModeleImage& m) {
             auto p = trois(90);
             std::swap(p[0].nom, p[1].nom);
             m.partitions = p;
         }},
        {"nom suivi d'autres caractères", false,
         [](ModeleImage& m) {
             auto p = trois(90);
             p[2].nom = nom16("velmora-systeme2");
             m.partitions = p;
         }},
        {"nom vide", false,
         [](ModeleImage& m) {
             auto p = trois(90);
             p[1].nom.clear();
             m.partitions = p;
         }},
    };
    for (const auto& c : cas) {
        ModeleImage m;
        if (c.modele) c.modele(m);
        auto tete = velmora::soutien::tete_gpt(m);
        if (c.tete) c.tete(tete);
        auto table = lire(tete);
        EXPECT_EQ(table.ok(), c.accepte) << c.nom;
        if (!table) {
            EXPECT_EQ(table.message(), table_inattendue) << c.nom;
        }
        if (table) {
            EXPECT_EQ(table->lba_secours, m.lba_secours) << c.nom;
        }
    }
}

TEST(NomPartition, UnitesUtf16) {
    struct CasNom {
        std::u16string unites;
        std::string attendu;
    };
    const std::vector<CasNom> cas = {
        {u"grub-bios", "grub-bios"},
        {u"", ""},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {std::u16string{0xD83D, 0xDE00}, "\xf0\x9f\x98\x80"},  // paire complète
        {std::u16string{'a', 0xD83D, 'b'},
         "a\xef\xbf\xbd"
         "b"},  // haute isolée
        {std::u16string{0xDE00, 'c'},
         "\xef\xbf\xbd"
         "c"},                                             // basse isolée
        {std::u16string(36, u'x'), std::string(36, 'x')},  // sans zéro final
        {std::u16string{'a', 'b', 0, 'c'}, "ab"},          // arrêt au premier zéro
    };
    for (const auto& c : cas) {
        std::array<std::uint8_t, taille_entrees> entrees{};
        for (std::size_t k = 0; k < c.unites.size(); ++k) {
            entrees[3 * 128 + 56 + 2 * k] = static_cast<std::uint8_t>(c.unites[k]);
            entrees[3 * 128 + 57 + 2 * k] = static_cast<std::uint8_t>(c.unites[k] >> 8);
        }
        EXPECT_EQ(nom_partition(entrees, 3), c.attendu);
    }
}

TEST(EnteteGpt, ChampsRemplacesEtCrcRecalcule) {
    ModeleImage m;
    m.taille_entete = 120;
    m.remplissage_entete = 0x5A;
    const auto tete = velmora::soutien::tete_gpt(m);
    auto table = lire(tete);
    ASSERT_TRUE(table) << table.message();
    const auto h = entete_gpt(*table, 1000, 1033, 1, 1000);
    EXPECT_EQ(lire_u64(h, 24), 1033u);
    EXPECT_EQ(lire_u64(h, 32), 1u);
    EXPECT_EQ(lire_u64(h, 72), 1000u);
    EXPECT_EQ(lire_u64(h, 48), 999u);
    auto sans_crc = h;
    ecrire_u32(sans_crc, 16, 0);
    EXPECT_EQ(lire_u32(h, 16), crc32(std::span(sans_crc).first(120)));
    // Tout le reste vient de l'image, jusqu'au remplissage au-delà de HeaderSize.
    for (std::size_t i : {0u, 8u, 12u, 20u, 40u, 56u, 80u, 84u, 88u, 120u, 511u}) {
        const std::size_t largeur = i >= 120 ? 1 : 4;
        for (std::size_t k = i; k < i + largeur; ++k) EXPECT_EQ(h[k], table->entete[k]) << k;
    }
}

}  // namespace
