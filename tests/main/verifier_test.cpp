// --verifier vu de l'extérieur : messages, flux et codes de sortie, image d'exemple comprise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "soutien/archives.hpp"
#include "soutien/systeme.hpp"

namespace {

using namespace velmora::soutien;
namespace fs = std::filesystem;

class Verifier : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(temporaire_.fichiers().empty()); }
    SortieCommande verifier(const fs::path& archive) {
        return lancer(VELMORA_USB, {"--verifier", chaine_systeme(archive).octets});
    }
    DossierTemporaire travail_;
    TemporaireDetourne temporaire_;
};

TEST_F(Verifier, ReussiteSurLaSortieStandard) {
    ModeleImage m;
    m.lba_secours = 2047;
    const auto a = ecrire_archive(travail_.chemin(), m, 2);
    const auto r = verifier(a.chemin);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sortie, "Image Velmora valide, 1048576 octets décompressés.\n");
    EXPECT_EQ(r.erreur, "");
}

TEST_F(Verifier, ImageDExempleValide) {
    const auto chemin = travail_.chemin() / "exemple.img.gz";
    const auto fabrique = lancer(VELMORA_EXEMPLE, {chaine_systeme(chemin).octets, "96"});
    ASSERT_EQ(fabrique.code, 0) << fabrique.erreur;
    const auto r = verifier(chemin);
    EXPECT_EQ(r.code, 0) << r.erreur;
    EXPECT_EQ(r.sortie, "Image Velmora valide, 100663296 octets décompressés.\n");
}

TEST_F(Verifier, EchecsSurLErreurStandard) {
    const auto a = ecrire_archive(travail_.chemin(), ModeleImage{});
    struct Cas {
        const char* nom;
        std::string somme;  // contenu de la somme ; vide : pas de somme
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"somme fausse", std::string(64, 'f') + "  velmora-amd64.img.gz\n",
         "La somme SHA-256 de l’archive est incorrecte.\n"},
        {"autre nom", sha256_hex(a.gz) + "  autre.img.gz\n",
         "La somme SHA-256 ne correspond pas au nom de l’image.\n"},
        {"pas de somme", "",
         "Place la somme .sha256 à côté de l’image (" +
             velmora::plateforme::texte_erreur_systeme(velmora::plateforme::code_fichier_absent()) +
             ").\n"},
    };
    for (const auto& c : cas) {
        if (c.somme.empty()) {
            fs::remove(a.somme());
        } else {
            ecrire_fichier(a.somme(), c.somme);
        }
        const auto r = verifier(a.chemin);
        EXPECT_EQ(r.code, 1) << c.nom;
        EXPECT_EQ(r.sortie, "") << c.nom;
        EXPECT_EQ(r.erreur, c.attendu) << c.nom;
    }
}

TEST_F(Verifier, CheminQuiNEstPasUtf8) {
    // Un nom de dossier qui n'est pas de l'UTF-8 n'existe que sous POSIX.
    if (chaine_systeme(travail_.chemin()).octets.front() != '/') {
        GTEST_SKIP() << "chemins en octets bruts : POSIX seulement";
    }
    const fs::path dossier = travail_.chemin() / std::string("d\xff\xfe");
    fs::create_directory(dossier);
    const auto a = ecrire_archive(dossier, ModeleImage{});
    const auto r = verifier(a.chemin);
    EXPECT_EQ(r.code, 0) << r.erreur;
    EXPECT_EQ(r.sortie, "Image Velmora valide, 65536 octets décompressés.\n");
}

}  // namespace
