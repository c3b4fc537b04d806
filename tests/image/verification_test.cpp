#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "soutien/archives.hpp"
#include "soutien/fichiers_speciaux.hpp"
#include "soutien/systeme.hpp"

namespace {

using namespace velmora;
using namespace velmora::soutien;
namespace fs = std::filesystem;

class VerifierImage : public ::testing::Test {
  protected:
    // Après chaque cas, réussi ou non, le dossier temporaire du système est resté vide.
    void TearDown() override { EXPECT_TRUE(temporaire_.fichiers().empty()); }

    ArchiveTest archive(const ModeleImage& m, int membres = 1) {
        return ecrire_archive(travail_.chemin(), m, membres);
    }
    ArchiveTest archive(std::vector<std::uint8_t> image, int membres = 1) {
        return ecrire_archive(travail_.chemin(), std::move(image), membres);
    }
    // La somme .sha256 à côté de `chemin`, juste pour son contenu actuel.
    void signer(const fs::path& chemin) {
        ecrire_fichier(fs::path(chemin) += ".sha256",
                       texte_somme(sha256_hex(lire_fichier(chemin)), chemin.filename().string(),
                                   FormeSomme::deux_espaces));
    }
    std::string message(const ArchiveTest& a) { return message(a.systeme()); }
    std::string message(const ChaineSysteme& chemin) {
        auto r = image::verifier_image(chemin);
        return r ? std::string("réussite") : r.message();
    }

    DossierTemporaire travail_;
    TemporaireDetourne temporaire_;  // après travail_ : travail_ n'est pas dedans
};

TEST_F(VerifierImage, ImageValide) {
    ModeleImage m;
    m.lba_secours = 3000;
    const auto a = archive(m);
    auto r = image::verifier_image(a.systeme());
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(r->octets, 3001u * 512);
    EXPECT_EQ(r->table.lba_secours, 3000u);
    EXPECT_EQ(hexadecimal(r->somme), sha256_hex(a.image)) << "somme de l'image, pas de l'archive";
    // La copie privée contient l'archive.
    ASSERT_TRUE(r->copie.positionner(0));
    std::vector<std::uint8_t> copie(a.gz.size() + 1);
    auto n = r->copie.lire(copie);
    ASSERT_TRUE(n);
    std::size_t total = *n;
    while (*n != 0 && total < copie.size()) {
        n = r->copie.lire(std::span(copie).subspan(total));
        ASSERT_TRUE(n);
        total += *n;
    }
    copie.resize(total);
    EXPECT_EQ(copie, a.gz);
}

TEST_F(VerifierImage, PlusieursMembres) {
    ModeleImage m;
    m.lba_secours = 9000;
    EXPECT_EQ(message(archive(m, 2)), "réussite");
    EXPECT_EQ(message(archive(m, 5)), "réussite");
}

TEST_F(VerifierImage, FormesDeLaSomme) {
    const auto a = archive(ModeleImage{});
    const auto somme = sha256_hex(a.gz);
    std::string capitales = somme;
    for (char& c : capitales) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string nom = "velmora-amd64.img.gz";
    struct Cas {
        std::string texte;
        std::string attendu;
    };
    const std::string ok = "réussite";
    const std::string pas_le_nom = "La somme SHA-256 ne correspond pas au nom de l’image.";
    const std::vector<Cas> cas = {
        {texte_somme(somme, nom, FormeSomme::deux_espaces), ok},
        {texte_somme(somme, nom, FormeSomme::etoile), ok},
        {texte_somme(somme, nom, FormeSomme::majuscules), ok},
        {texte_somme(somme, nom, FormeSomme::crlf), ok},
        {somme + " " + nom, ok},
        {somme + "\t**" + nom + "  \n\n", ok},
        {somme + "\u3000" + nom, ok},  // espace idéographique : un espace Unicode
        {somme + "\u00a0" + nom + "\u2029", ok},
        {"\xef\xbb\xbf" + somme + "  " + nom + "\n", pas_le_nom},
        {" " + somme + "  " + nom + "\n", pas_le_nom},
        {"\n" + somme + "  " + nom + "\n", pas_le_nom},
        {somme, pas_le_nom},
        {somme + "\n", pas_le_nom},
        {somme + "  Velmora-amd64.img.gz\n", pas_le_nom},
        {somme + "  dist/" + nom + "\n", pas_le_nom},
        {somme + "  " + nom + "\n" + somme + "  autre.img.gz\n", pas_le_nom},
        {somme.substr(1) + "  " + nom + "\n", pas_le_nom},
        {somme + "0  " + nom + "\n", pas_le_nom},
        {std::string("g").append(somme.substr(1)) + "  " + nom + "\n", pas_le_nom},
        {somme + "-" + nom + "\n", pas_le_nom},
        {std::string(64, '0') + "  " + nom + "\n", "La somme SHA-256 de l’archive est incorrecte."},
        {somme + "  " + nom + "\xff\n",
         "Place la somme .sha256 à côté de l’image (stream did not contain valid UTF-8)."},
    };
    for (const auto& c : cas) {
        ecrire_fichier(a.somme(), c.texte);
        EXPECT_EQ(message(a), c.attendu) << c.texte;
        auto attendue = image::lire_somme_attendue(a.systeme());
        if (c.attendu == ok) {
            ASSERT_TRUE(attendue);
            EXPECT_EQ(*attendue, somme) << "toujours en minuscules";
        }
    }
}

TEST_F(VerifierImage, SommeAbsente) {
    const auto a = archive(ModeleImage{});
    fs::remove(a.somme());
    EXPECT_EQ(message(a), "Place la somme .sha256 à côté de l’image (" +
                              plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()) +
                              ").");
}

TEST_F(VerifierImage, NomTelQuEcritDansLeChemin) {
    // Le nom comparé est celui du chemin donné, pas celui que le système connaît.
    const auto a = archive(ModeleImage{});
    const auto majuscules = travail_.chemin() / "VELMORA-AMD64.IMG.GZ";
    // Sur un système insensible à la casse, c'est déjà le même fichier.
    if (!fs::exists(majuscules)) fs::copy_file(a.chemin, majuscules);
    ecrire_fichier(fs::path(majuscules) += ".sha256",
                   texte_somme(sha256_hex(a.gz), "velmora-amd64.img.gz", FormeSomme::deux_espaces));
    EXPECT_EQ(message(chaine_systeme(majuscules)),
              "La somme SHA-256 ne correspond pas au nom de l’image.");
}

TEST_F(VerifierImage, ArchiveAbsenteVideOuTropGrande) {
    const auto absente = travail_.chemin() / "absente.img.gz";
    ecrire_fichier(fs::path(absente) += ".sha256", std::string(64, 'a') + "  absente.img.gz\n");
    EXPECT_EQ(message(chaine_systeme(absente)),
              plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()));

    const std::string choisis = "Choisis un fichier image Velmora compressé.";
    for (std::uint64_t taille : {std::uint64_t{0}, std::uint64_t{8'000'000'001}}) {
        const auto chemin = travail_.chemin() / "creuse.img.gz";
        ecrire_fichier(chemin, std::string());
        fs::resize_file(chemin, taille);  // creux
        ecrire_fichier(fs::path(chemin) += ".sha256", std::string(64, 'a') + "  creuse.img.gz\n");
        EXPECT_EQ(message(chaine_systeme(chemin)), choisis) << taille;
        fs::remove(chemin);
    }
}

TEST_F(VerifierImage, ContenuDeLArchive) {
    ModeleImage m;
    m.lba_secours = 500;
    const auto image = fabriquer_image(m);
    const auto gz = gzip(image);
    struct Cas {
        const char* nom;
        std::vector<std::uint8_t> archive;
        std::string attendu;
    };
    auto tronque = gz;
    tronque.resize(gz.size() - 6);
    auto crc_faux = gz;
    crc_faux[gz.size() - 8] ^= 1;
    auto suite = gz;
    suite.insert(suite.end(), {0, 0, 0, 0});
    auto pas_gpt = image;
    pas_gpt[512] = 'X';
    const std::vector<Cas> cas = {
        {"tronquée", tronque, "failed to fill whole buffer"},
        {"pas gzip", image, "invalid gzip header"},
        {"CRC du membre faux", crc_faux, "corrupt gzip trailer"},
        {"zéros après le membre", suite, "invalid gzip header"},
        {"pas de GPT", gzip(pas_gpt), "L’image ne contient pas la table GPT Velmora attendue."},
        {"tête trop courte", gzip(std::span(image).first(17000)), "failed to fill whole buffer"},
    };
    for (const auto& c : cas) {
        const auto chemin = travail_.chemin() / "cas.img.gz";
        ecrire_fichier(chemin, c.archive);
        signer(chemin);
        EXPECT_EQ(message(chaine_systeme(chemin)), c.attendu) << c.nom;
    }
}

TEST_F(VerifierImage, LongueurExacteDeLImage) {
    ModeleImage m;
    m.lba_secours = 4000;
    const std::uint64_t exacte = 4001 * 512;
    struct Cas {
        std::uint64_t octets;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {exacte, "réussite"},
        {exacte + 1, "La taille réelle de l’image diffère de sa table GPT."},
        {exacte + 512, "La taille réelle de l’image diffère de sa table GPT."},
        {exacte - 512, "failed to fill whole buffer"},
        {exacte - 1, "failed to fill whole buffer"},
    };
    for (const auto& c : cas) {
        m.octets = c.octets;
        EXPECT_EQ(message(archive(m)), c.attendu) << c.octets;
        EXPECT_EQ(message(archive(m, 3)), c.attendu) << c.octets << ", trois membres";
    }
}

TEST_F(VerifierImage, BornesDeLaTailleGpt) {
    struct Cas {
        std::uint64_t lba_secours;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        // 8 000 000 000 octets tout juste : l'étape passe, l'image courte échoue ensuite.
        {15'624'999, "failed to fill whole buffer"},
        {15'625'000, "La taille GPT de l’image est invalide."},
        {36'028'797'018'963'966, "La taille GPT de l’image est invalide."},
        {36'028'797'018'963'967, "Taille GPT hors limites."},
        {0xFFFF'FFFF'FFFF'FFFF, "Taille GPT hors limites."},
    };
    for (const auto& c : cas) {
        ModeleImage m;
        m.lba_secours = c.lba_secours;
        m.octets = 40000;
        m.secours = false;
        EXPECT_EQ(message(archive(m)), c.attendu) << c.lba_secours;
    }
}

TEST_F(VerifierImage, SuiteDesRapports) {
    ModeleImage m;
    m.lba_secours = 12000;  // près de 6 Mio d'image, plusieurs Mio d'archive
    const auto a = archive(m);
    std::vector<std::pair<std::string, float>> rapports;
    std::size_t copies_vues = 0;
    auto r = image::verifier_image(a.systeme(), [&](std::string_view l, float f) {
        rapports.emplace_back(std::string(l), f);
        copies_vues = std::max(copies_vues, temporaire_.fichiers().size());
    });
    ASSERT_TRUE(r) << r.message();
    // Sous Windows la copie a un nom, dans le dossier de GetTempPathW ; sous Linux aucun.
    if (chaine_systeme(temporaire_.chemin()).octets.front() != '/') {
        EXPECT_EQ(copies_vues, 1u);
    }
    const std::string archive_ = "Vérification SHA-256 de l’archive";
    const std::string lecture = "Lecture de l’image et de ses partitions";
    std::size_t i = 0;
    float avant = 0;
    for (; i < rapports.size() && rapports[i].first == archive_; ++i) {
        EXPECT_GT(rapports[i].second, avant);
        avant = rapports[i].second;
    }
    ASSERT_GE(i, 2u);
    EXPECT_EQ(rapports[i - 1].second, 1.0f);
    ASSERT_LT(i, rapports.size());
    EXPECT_EQ(rapports[i], std::make_pair(lecture, 0.0f));
    avant = 0;
    const std::size_t debut_lecture = ++i;
    for (; i < rapports.size(); ++i) {
        EXPECT_EQ(rapports[i].first, lecture);
        EXPECT_GT(rapports[i].second, avant);
        avant = rapports[i].second;
    }
    EXPECT_EQ(rapports.size() - debut_lecture, 6u) << "un rapport par bloc après la tête";
    EXPECT_EQ(rapports.back().second, 1.0f);
}

}  // namespace

namespace {

// Une erreur de l'image trouvée pendant la passe attend l'empreinte de l'archive : une
// mauvaise somme reste une mauvaise somme, et les rapports gardent leur ordre.
TEST_F(VerifierImage, ErreurDeLImageApresLEmpreinteDeLArchive) {
    ModeleImage m;
    m.lba_secours = 6000;  // 3 Mio d'image : le troisième bloc après la tête manque d'un secteur
    m.octets = 6001 * 512 - 512;
    const auto court = archive(m);
    const std::string verification = "Vérification SHA-256 de l’archive";
    const std::string lecture = "Lecture de l’image et de ses partitions";
    const float s = 6001 * 512;
    using Rapports = std::vector<std::pair<std::string, float>>;
    struct Cas {
        const char* nom;
        bool somme_fausse;
        std::string attendu;
        Rapports image;  // les rapports de la lecture de l'image
    };
    const std::vector<Cas> cas = {
        {"image trop courte",
         false,
         "failed to fill whole buffer",
         {{lecture, 0.0f},
          {lecture, static_cast<float>(17408 + 1048576) / s},
          {lecture, static_cast<float>(17408 + 2 * 1048576) / s}}},
        {"image trop courte et somme fausse",
         true,
         "La somme SHA-256 de l’archive est incorrecte.",
         {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrire_fichier(court.somme(),
                       texte_somme(c.somme_fausse ? std::string(64, 'b') : sha256_hex(court.gz),
                                   court.chemin.filename().string(), FormeSomme::deux_espaces));
        Rapports rapports;
        auto r = image::verifier_image(court.systeme(), [&](std::string_view l, float f) {
            rapports.emplace_back(std::string(l), f);
        });
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), c.attendu);
        std::size_t i = 0;
        while (i < rapports.size() && rapports[i].first == verification) ++i;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(rapports[i - 1].second, 1.0f) << "toute l'archive avant l'image";
        EXPECT_EQ(Rapports(rapports.begin() + static_cast<std::ptrdiff_t>(i), rapports.end()),
                  c.image);
    }
}

}  // namespace

namespace {

// Une somme de 4 096 octets est lue ; un octet de plus et elle est refusée, sans lire la suite.
TEST_F(VerifierImage, SommeBorneeA4096Octets) {
    const auto a = archive(ModeleImage{});
    const std::string ligne = sha256_hex(a.gz) + "  " + a.chemin.filename().string();
    struct Cas {
        std::size_t taille;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {4096, "réussite"},
        {4097, "Place la somme .sha256 à côté de l’image (fichier de plus de 4 096 octets)."},
        {1 << 20, "Place la somme .sha256 à côté de l’image (fichier de plus de 4 096 octets)."},
    };
    for (const auto& c : cas) {
        // Des blancs après le nom : rognés, ils ne changent rien au nom lu.
        ecrire_fichier(a.somme(), ligne + std::string(c.taille - ligne.size(), ' '));
        EXPECT_EQ(message(a), c.attendu) << c.taille;
    }
}

// Une somme ou une image qui n'est pas un fichier ordinaire est refusée aussitôt : une FIFO sans
// écrivain (Linux) ou un tube de Windows muet ne fait attendre personne.
TEST_F(VerifierImage, TubeAuLieuDUnFichier) {
    const std::string pas_ordinaire =
        "Place la somme .sha256 à côté de l’image (pas un fichier ordinaire).";
    soutien::TubeSansEcrivain somme(travail_.chemin(), "tube.img.gz.sha256");
    ASSERT_TRUE(somme.cree());
    auto chemin = somme.chemin();
    chemin.octets.resize(chemin.octets.size() - std::string(".sha256").size());
    if (somme.dans_le_dossier()) ecrire_fichier(travail_.chemin() / "tube.img.gz", "gz");
    const auto vu = soutien::sous_delai<std::string>(
        [&] { return message(chemin); }, std::chrono::seconds(5), [&] { somme.debloquer(); });
    ASSERT_TRUE(vu) << "la somme a fait attendre plus de 5 s";
    EXPECT_EQ(*vu, pas_ordinaire);

    // Windows : aucun tube ne se met à côté d'une vraie somme, et /dev/zero n'y est pas.
    if (!somme.dans_le_dossier()) return;
    // L'image en FIFO, sa somme ordinaire ; puis une somme liée à /dev/zero, qui ne finit pas.
    soutien::TubeSansEcrivain image(travail_.chemin(), "fifo.img.gz");
    ASSERT_TRUE(image.cree());
    ecrire_fichier(travail_.chemin() / "fifo.img.gz.sha256",
                   std::string(64, 'a') + "  fifo.img.gz\n");
    const auto a = archive(ModeleImage{});
    fs::remove(a.somme());
    fs::create_symlink("/dev/zero", a.somme());
    struct Cas {
        ChaineSysteme chemin;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {image.chemin(), "Choisis un fichier image Velmora compressé."},
        {a.systeme(), pas_ordinaire},
    };
    for (const auto& c : cas) {
        const auto r = soutien::sous_delai<std::string>(
            [&] { return message(c.chemin); }, std::chrono::seconds(5), [&] { image.debloquer(); });
        ASSERT_TRUE(r) << c.chemin.octets << " a fait attendre plus de 5 s";
        EXPECT_EQ(*r, c.attendu) << c.chemin.octets;
    }
}

}  // namespace

namespace {

// Une image dont le chemin dépasse MAX_PATH (260) se vérifie comme une autre.
TEST_F(VerifierImage, CheminDePlusDe260Caracteres) {
    auto dossier = travail_.chemin();
    for (int i = 0; i < 5; ++i) dossier /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(dossier);
    const auto a = ecrire_archive(dossier, ModeleImage{});
    ASSERT_GT(a.systeme().octets.size(), 300u);
    EXPECT_EQ(message(a), "réussite");
}

}  // namespace
