// Le moteur entier (écriture, relecture, adaptation de la GPT) sur le disque brut de Linux à
// tampons alignés, ici un fichier ordinaire dont la taille n'est pas un multiple de 4096.
#include <gtest/gtest.h>

#include <fstream>

#include "image/image.hpp"
#include "plateforme/linux/disque_aligne.hpp"
#include "soutien/archives.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

TEST(EcritureLinux, ImageEcriteRelueEtAdapteeParTamponsAlignes) {
    soutien::DossierTemporaire travail;
    soutien::ModeleImage m;
    m.lba_secours = 5000;
    const auto archive = soutien::ecrire_archive(travail.chemin(), m);
    auto image = image::verifier_image(archive.systeme());
    ASSERT_TRUE(image) << image.message();

    for (const std::uint64_t en_plus : {0ull, 512ull, 7ull * 512, 3ull * 1048576 + 1536}) {
        SCOPED_TRACE(en_plus);
        const std::uint64_t k = archive.image.size() + en_plus;
        const auto cle = travail / "cle.img";
        {
            std::ofstream f(cle, std::ios::binary | std::ios::trunc);
            const std::vector<char> motif(k, '\xA5');
            f.write(motif.data(), static_cast<std::streamsize>(k));
        }
        auto disque = plateforme::ouvrir_fichier_aligne(soutien::chaine_systeme(cle));
        ASSERT_TRUE(disque) << disque.message();
        auto copie = image::verifier_image(archive.systeme());
        ASSERT_TRUE(copie) << copie.message();
        auto fait = image::ecrire_et_verifier(std::move(*copie), **disque, k,
                                              [](std::string_view, float) {});
        ASSERT_TRUE(fait) << fait.message();
        disque = echec("fermé");
        EXPECT_EQ(fs::file_size(cle), k);
        const auto ecrit = soutien::lire_fichier(cle);
        // Les partitions telles quelles ; l'en-tête de secours sur le dernier secteur.
        EXPECT_TRUE(std::equal(archive.image.begin() + 34 * 512, archive.image.begin() + 4967 * 512,
                               ecrit.begin() + 34 * 512));
        const std::uint64_t dernier = k / 512 - 1;
        EXPECT_EQ(std::string(ecrit.begin() + dernier * 512, ecrit.begin() + dernier * 512 + 8),
                  "EFI PART");
        EXPECT_EQ(image::lire_u64(std::span(ecrit).subspan(dernier * 512, 512), 24), dernier);
    }
}

}  // namespace
