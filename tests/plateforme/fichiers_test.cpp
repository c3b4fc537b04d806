#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"
#include "soutien/archives.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/fichiers_speciaux.hpp"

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

namespace {

// L'image et la somme que nomme l'utilisateur : seul un fichier ordinaire est ouvert, et rien
// n'attend, ni l'ouverture d'une FIFO sans écrivain ni la lecture d'un tube de Windows muet.
TEST(Fichiers, OuvertureDesFichiersDeLUtilisateur) {
    soutien::DossierTemporaire dossier;
    soutien::ecrire_fichier(dossier / "image.img.gz", std::string("contenu"));
    fs::create_directory(dossier / "dossier");
    soutien::TubeSansEcrivain tube(dossier.chemin(), "tube.img.gz");
    ASSERT_TRUE(tube.cree());
    // Un chemin de plus de 260 caractères, au-delà de MAX_PATH.
    auto long_ = dossier.chemin();
    for (int i = 0; i < 5; ++i) long_ /= std::string(60, static_cast<char>('a' + i));
    std::error_code erreur;
    fs::create_directories(long_, erreur);
    const bool long_cree = !erreur;
    if (long_cree) soutien::ecrire_fichier(long_ / "image.img.gz", std::string("contenu"));

    enum class Attendu { ouvert, rien, erreur };
    struct Cas {
        std::string nom;
        ChaineSysteme chemin;
        Attendu attendu;
    };
    std::vector<Cas> cas = {
        {"fichier ordinaire", soutien::chaine_systeme(dossier / "image.img.gz"), Attendu::ouvert},
        {"tube sans écrivain", tube.chemin(), Attendu::rien},
        {"périphérique de caractères", soutien::peripherique_caracteres(), Attendu::rien},
    };
    if (long_cree) {
        cas.push_back(
            {"chemin long", soutien::chaine_systeme(long_ / "image.img.gz"), Attendu::ouvert});
    }
    // Lien vers un fichier ordinaire : suivi sous Linux seulement. Lien vers un tube ou un
    // périphérique : jamais ouvert.
    const auto lien = [&](const std::string& nom, const fs::path& cible) {
        fs::create_symlink(cible, dossier / nom, erreur);
        return !erreur;
    };
    if (lien("lien-ordinaire", dossier / "image.img.gz")) {
        cas.push_back({"lien vers un fichier ordinaire",
                       soutien::chaine_systeme(dossier / "lien-ordinaire"),
                       soutien::liens_vers_fichier_suivis() ? Attendu::ouvert : Attendu::rien});
    }
    if (tube.dans_le_dossier() && lien("lien-tube", tube.chemin().octets)) {
        cas.push_back(
            {"lien vers le tube", soutien::chaine_systeme(dossier / "lien-tube"), Attendu::rien});
    }
    if (lien("lien-peripherique", soutien::peripherique_caracteres().octets)) {
        cas.push_back({"lien vers le périphérique",
                       soutien::chaine_systeme(dossier / "lien-peripherique"), Attendu::rien});
    }
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::function<std::optional<Attendu>()> ouvrir = [&]() -> std::optional<Attendu> {
            auto f = plateforme::ouvrir_fichier_utilisateur(c.chemin);
            if (!f) return Attendu::erreur;
            if (!*f) return Attendu::rien;
            std::array<std::uint8_t, 16> tampon{};
            auto lus = (*f)->lire(tampon);
            if (!lus || *lus != 7) return std::nullopt;
            return Attendu::ouvert;
        };
        const auto vu =
            soutien::sous_delai(ouvrir, std::chrono::seconds(5), [&] { tube.debloquer(); });
        ASSERT_TRUE(vu.has_value()) << "l'ouverture a attendu plus de 5 s";
        ASSERT_TRUE(vu->has_value()) << "contenu mal lu";
        EXPECT_EQ(static_cast<int>(**vu), static_cast<int>(c.attendu));
    }
    // Un dossier n'est jamais ouvert pour être lu : rien (Linux) ou l'erreur du système (Windows).
    auto d = plateforme::ouvrir_fichier_utilisateur(soutien::chaine_systeme(dossier / "dossier"));
    EXPECT_TRUE(!d || !*d);
    auto absent =
        plateforme::ouvrir_fichier_utilisateur(soutien::chaine_systeme(dossier / "absent.img.gz"));
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.message(),
              plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()));
}

}  // namespace
