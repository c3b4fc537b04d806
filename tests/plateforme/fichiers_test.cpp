#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

#include "plateforme/plateforme.hpp"
#include "soutien/archives.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

TEST(Fichiers, EtiquettesDAnalyseRefusees) {
    struct Cas {
        const char* nom;
        std::uint32_t etiquette;
        bool refusee;
    };
    const Cas cas[] = {
        {"lien symbolique", 0xA000000C, true},
        {"point de montage (jonction)", 0xA0000003, true},
        {"fichier en nuage (OneDrive)", 0x9000001A, false},
        {"fichier en nuage, variante", 0x9000601A, false},
        {"fichier dédupliqué", 0x80000013, false},
        {"lien d'application", 0x8000001B, false},
        {"isolation de conteneur", 0x80000018, false},
        {"lien symbolique, bit de nom de substitution en moins", 0x8000000C, false},
        {"aucune", 0, false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(plateforme::etiquette_analyse_refusee(c.etiquette), c.refusee) << c.nom;
    }
}

// Un support plein est une erreur du système avec son texte, pas "0 octet accepté".
TEST(Fichiers, DisquePleinDonneLeTexteDuSysteme) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "pas de /dev/full ici";
    auto plein = plateforme::ouvrir_lecture_ecriture(soutien::chaine_systeme("/dev/full"));
    ASSERT_TRUE(plein) << plein.message();
    const std::vector<std::uint8_t> octets(4096, 7);
    auto r = plateforme::ecrire_tout(*plein, octets);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), plateforme::texte_erreur_systeme(plateforme::code_disque_plein()));
}

// La lecture directe rend les mêmes octets, se replie sur le cache pour une lecture hors
// des secteurs, et se retire pour les écritures isolées qui suivent.
TEST(Fichiers, LectureDirecte) {
    soutien::DossierTemporaire dossier;
    const auto chemin = dossier / "disque.bin";
    std::vector<std::uint8_t> contenu(3 << 20);
    soutien::remplir_contenu(contenu, 0, 3);
    soutien::ecrire_fichier(chemin, contenu);
    auto f = plateforme::ouvrir_lecture_ecriture(soutien::chaine_systeme(chemin));
    ASSERT_TRUE(f) << f.message();
    if (!f->lecture_directe(true)) {
        std::cout << "lecture directe refusée ici (tmpfs ou Windows) : lectures par le cache\n";
    }
    plateforme::TamponAligne tampon(1 << 20);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(tampon.octets().data()) % 4096, 0u);
    ASSERT_TRUE(f->positionner(1 << 20));
    ASSERT_TRUE(plateforme::lire_exact(*f, tampon.octets()));
    EXPECT_TRUE(
        std::equal(tampon.octets().begin(), tampon.octets().end(), contenu.begin() + (1 << 20)));
    // Position et tampon hors des secteurs : la lecture passe quand même.
    std::vector<std::uint8_t> petit(1001);
    ASSERT_TRUE(f->positionner(12345));
    ASSERT_TRUE(plateforme::lire_exact(*f, petit));
    EXPECT_TRUE(std::equal(petit.begin(), petit.end(), contenu.begin() + 12345));
    f->lecture_directe(false);
    const std::vector<std::uint8_t> secteur(512, 0xAB);
    ASSERT_TRUE(f->positionner(512));
    ASSERT_TRUE(plateforme::ecrire_tout(*f, secteur));
    ASSERT_TRUE(f->positionner(512));
    std::vector<std::uint8_t> relu(512);
    ASSERT_TRUE(plateforme::lire_exact(*f, relu));
    EXPECT_EQ(relu, secteur);
}

}  // namespace
