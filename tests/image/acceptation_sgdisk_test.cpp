// Images faites par sgdisk, pas par nos propres fabriques : la vérification les accepte ou
// les refuse comme il faut, et la clé écrite passe sgdisk -v.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/image.hpp"
#include "soutien/archives.hpp"
#include "soutien/disques_faux.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/systeme.hpp"

namespace {

using namespace velmora;
using namespace velmora::soutien;
namespace fs = std::filesystem;

constexpr std::uint64_t Mio = 1 << 20;

// sgdisk, là où un programme Linux se lance (pas sous Wine).
fs::path trouver_sgdisk(const fs::path& travail) {
    if (travail.string().front() != '/') return {};
    for (const char* c : {"/usr/sbin/sgdisk", "/sbin/sgdisk", "/usr/bin/sgdisk"}) {
        if (fs::exists(c)) return c;
    }
    return {};
}

struct Cas {
    const char* nom;
    std::vector<std::string> options;  // après -o, avant le fichier
    std::string attendu;               // vide : acceptée
};

TEST(AcceptationSgdisk, ImagesFaitesParSgdisk) {
    DossierTemporaire travail;
    const auto sgdisk = trouver_sgdisk(travail.chemin());
    if (sgdisk.empty()) GTEST_SKIP() << "sgdisk absent ici";
    const std::string refus = "L’image ne contient pas la table GPT Velmora attendue.";
    const std::vector<std::string> trois = {
        "-a", "1",          "-n", "1:34:2047",        "-t", "1:ef02",        "-c", "1:grub-bios",
        "-n", "2:2048:+4M", "-t", "2:ef00",           "-c", "2:velmora-efi", "-n", "3:0:0",
        "-t", "3:8300",     "-c", "3:velmora-systeme"};
    const std::vector<Cas> cas = {
        {"trois partitions attendues", trois, ""},
        {"alignées sur 1 Mio par sgdisk",
         {"-n", "1:0:+1M", "-c", "1:grub-bios", "-n", "2:0:+4M", "-c", "2:velmora-efi", "-n",
          "3:0:0", "-c", "3:velmora-systeme"},
         ""},
        {"noms dans un autre ordre",
         {"-a", "1", "-n", "1:34:2047", "-c", "1:velmora-efi", "-n", "2:2048:+4M", "-c",
          "2:grub-bios", "-n", "3:0:0", "-c", "3:velmora-systeme"},
         refus},
        {"nom en capitales",
         {"-a", "1", "-n", "1:34:2047", "-c", "1:GRUB-BIOS", "-n", "2:2048:+4M", "-c",
          "2:velmora-efi", "-n", "3:0:0", "-c", "3:velmora-systeme"},
         refus},
        {"deux partitions seulement",
         {"-n", "1:0:+1M", "-c", "1:grub-bios", "-n", "2:0:0", "-c", "2:velmora-efi"},
         refus},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto brut = travail / "image.img";
        std::vector<std::uint8_t> vide(12 * Mio);
        remplir_contenu(std::span(vide).subspan(6 * Mio, 2 * Mio), 0, 5);  // des données
        ecrire_fichier(brut, vide);
        std::vector<std::string> arguments = {"-o"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(brut.string());
        const auto fait = lancer(sgdisk, arguments);
        ASSERT_EQ(fait.code, 0) << fait.sortie << fait.erreur;
        auto image = lire_fichier(brut);
        const auto archive = ecrire_archive(travail.chemin(), image, 2);
        auto v = image::verifier_image(archive.systeme());
        if (!c.attendu.empty()) {
            ASSERT_FALSE(v);
            EXPECT_EQ(v.message(), c.attendu);
            continue;
        }
        ASSERT_TRUE(v) << v.message();
        EXPECT_EQ(v->octets, image.size());
        EXPECT_EQ(hexadecimal(v->somme), sha256_hex(image));

        const std::uint64_t k = image.size() + 5 * Mio;
        const auto cle = travail / "cle.bin";
        {
            auto disque = creer_disque_fichier(cle, k);
            auto r = image::ecrire_et_verifier(std::move(*v), disque, k, {});
            ASSERT_TRUE(r) << r.message();
        }
        const auto verifie = lancer(sgdisk, {"-v", cle.string()});
        EXPECT_NE(verifie.sortie.find("No problems found"), std::string::npos)
            << verifie.sortie << verifie.erreur;
        // Les partitions de la clé sont celles de l'image, octet pour octet.
        const auto ecrit = lire_fichier(cle);
        EXPECT_TRUE(
            std::equal(image.begin() + 34 * 512, image.end() - 33 * 512, ecrit.begin() + 34 * 512));
        fs::remove(cle);
    }
}

}  // namespace
