// Le disque brut de Linux lu et écrit par tampons alignés, ici sur un fichier ordinaire : toute
// position, toute longueur, tout tampon, et la fin du support.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "plateforme/linux/disque_aligne.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::plateforme {
namespace {

TEST(DisqueAligne, PositionsEtLongueursQuelconques) {
    soutien::DossierTemporaire dossier;
    const auto fichier = dossier / "cle.img";
    constexpr std::size_t taille = 3 * 1024 * 1024 + 512 * 3;  // pas un multiple de 4096
    std::vector<std::uint8_t> modele(taille);
    std::mt19937 hasard(7);
    for (auto& o : modele) o = static_cast<std::uint8_t>(hasard());
    {
        std::ofstream(fichier, std::ios::binary)
            .write(reinterpret_cast<const char*>(modele.data()), taille);
    }
    auto disque = ouvrir_fichier_aligne(ChaineSysteme{fichier.string()});
    ASSERT_TRUE(disque) << disque.message();

    struct Cas {
        std::uint64_t position;
        std::size_t longueur;
        std::size_t decalage_tampon;  // tampon volontairement désaligné
    };
    const std::vector<Cas> cas = {
        {0, 4096, 0},
        {512, 512, 0},
        {1, 100, 3},
        {4095, 2, 0},
        {1000, 2 * 1048576 + 77, 5},
        {taille - 512, 512, 0},
        {taille - 700, 700, 1},
        {8192, 1048576, 0},
        {4096 * 5 + 512, 4096 * 3, 0},
    };
    for (const auto& c : cas) {
        std::vector<std::uint8_t> donnees(c.longueur + 16);
        for (auto& o : donnees) o = static_cast<std::uint8_t>(hasard());
        std::span<const std::uint8_t> morceau(donnees.data() + c.decalage_tampon, c.longueur);
        ASSERT_TRUE((*disque)->positionner(c.position));
        ASSERT_TRUE(ecrire_tout(**disque, morceau)) << c.position;
        std::copy(morceau.begin(), morceau.end(), modele.begin() + c.position);
    }
    ASSERT_TRUE((*disque)->vider());
    EXPECT_TRUE((*disque)->actualiser_partitions()) << "sans effet sur un fichier";
    // Relu d'un bloc, par un tampon désaligné ; puis au-delà de la fin, rien.
    std::vector<std::uint8_t> relu(taille + 1);
    ASSERT_TRUE((*disque)->positionner(0));
    ASSERT_TRUE(lire_exact(**disque, std::span(relu.data() + 1, taille)));
    EXPECT_TRUE(std::equal(modele.begin(), modele.end(), relu.begin() + 1));
    std::uint8_t reste[600];
    ASSERT_TRUE((*disque)->positionner(taille));
    auto n = (*disque)->lire(reste);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0u);
    disque = echec("fermé");
    EXPECT_EQ(std::filesystem::file_size(fichier), taille);
}

TEST(DisqueAligne, RienQuUnCheminDeDevPourLeDisqueBrut) {
    soutien::DossierTemporaire dossier;
    { std::ofstream(dossier / "cle.img") << "x"; }
    for (const std::string& chemin : {(dossier / "cle.img").string(), std::string("sdb"),
                                      std::string("/dev/../tmp/x"), std::string("/dev/null")}) {
        auto r = acces_systeme().ouvrir_disque(ChaineSysteme{chemin});
        ASSERT_FALSE(r) << chemin;
        EXPECT_EQ(r.message(), "Chemin de disque Linux invalide.") << chemin;
    }
}

}  // namespace
}  // namespace velmora::plateforme
