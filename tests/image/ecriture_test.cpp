#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "image/image.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/peripherique.hpp"
#include "soutien/archives.hpp"
#include "soutien/disques_faux.hpp"
#include "soutien/systeme.hpp"

namespace {

using namespace velmora;
using namespace velmora::soutien;
using image::lire_u32;
using image::lire_u64;
namespace fs = std::filesystem;

constexpr std::uint64_t Mio = 1 << 20;
constexpr std::uint64_t Gio = Mio << 10;

std::vector<std::uint8_t> lire_zone(const fs::path& chemin, std::uint64_t debut, std::size_t n) {
    std::ifstream f(chemin, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(debut));
    std::vector<std::uint8_t> v(n);
    f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n));
    v.resize(static_cast<std::size_t>(f.gcount()));
    return v;
}

struct Rapport {
    std::string libelle;
    float fraction;
};

class EcrireEtVerifier : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(temporaire_.fichiers().empty()); }

    image::ImageVerifiee verifiee(const ModeleImage& m) {
        archive_ = ecrire_archive(travail_.chemin(), m);
        auto r = image::verifier_image(archive_.systeme());
        EXPECT_TRUE(r) << r.message();
        return std::move(*r);
    }

    Succes ecrire(image::ImageVerifiee v, plateforme::Peripherique& disque, std::uint64_t k) {
        return image::ecrire_et_verifier(std::move(v), disque, k, [&](std::string_view l, float f) {
            rapports_.push_back({std::string(l), f});
        });
    }

    // Les deux en-têtes et les entrées de secours d'une clé de `k` octets, après adaptation.
    void verifier_gpt_adaptee(const fs::path& disque, std::uint64_t k) {
        const std::uint64_t L = k / 512 - 1;
        const auto mbr = lire_zone(disque, 0, 512);
        const auto primaire = lire_zone(disque, 512, 512);
        const auto secours = lire_zone(disque, L * 512, 512);
        const auto entrees_secours = lire_zone(disque, (L - 32) * 512, 16384);
        const auto entrees = lire_zone(disque, 1024, 16384);
        ASSERT_EQ(secours.size(), 512u);
        EXPECT_EQ(lire_u32(mbr, 458), L > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(L));
        EXPECT_EQ(mbr[450], 0xEE);
        for (const auto* h : {&primaire, &secours}) {
            auto copie = *h;
            image::ecrire_u32(copie, 16, 0);
            EXPECT_EQ(lire_u32(*h, 16), image::crc32(std::span(copie).first(lire_u32(*h, 12))));
            EXPECT_EQ(lire_u64(*h, 48), L - 33);
            EXPECT_EQ(lire_u32(*h, 88), image::crc32(entrees_secours));
        }
        EXPECT_EQ(lire_u64(primaire, 24), 1u);
        EXPECT_EQ(lire_u64(primaire, 32), L);
        EXPECT_EQ(lire_u64(primaire, 72), 2u);
        EXPECT_EQ(lire_u64(secours, 24), L);
        EXPECT_EQ(lire_u64(secours, 32), 1u);
        EXPECT_EQ(lire_u64(secours, 72), L - 32);
        EXPECT_EQ(entrees_secours, entrees);
        EXPECT_TRUE(std::equal(entrees.begin(), entrees.end(), archive_.image.begin() + 1024));
    }

    // Chaque phase monte, finit à 1 et ne rapporte jamais 0 d'elle-même.
    void verifier_rapports(std::uint64_t octets) {
        const std::size_t blocs = static_cast<std::size_t>((octets + Mio - 1) / Mio);
        ASSERT_EQ(rapports_.size(), 2 * blocs);
        for (std::size_t phase = 0; phase < 2; ++phase) {
            const std::string attendu =
                phase == 0 ? "Écriture de l’image" : "Relecture et vérification de la clé";
            float avant = 0;
            for (std::size_t i = phase * blocs; i < (phase + 1) * blocs; ++i) {
                EXPECT_EQ(rapports_[i].libelle, attendu);
                EXPECT_GT(rapports_[i].fraction, avant);
                avant = rapports_[i].fraction;
            }
            EXPECT_EQ(avant, 1.0f);
        }
    }

    // sgdisk -v sur la clé écrite, là où il existe (Linux) ; sauté poliment sinon.
    void verifier_sgdisk(const fs::path& disque) {
        const auto chemin = disque.string();
        fs::path sgdisk;
        for (const char* c : {"/usr/sbin/sgdisk", "/sbin/sgdisk", "/usr/bin/sgdisk"}) {
            if (chemin.front() == '/' && fs::exists(c)) sgdisk = c;
        }
        if (sgdisk.empty()) {
            std::cout << "sgdisk absent : contrôle de la GPT par sgdisk sauté\n";
            return;
        }
        const auto r = lancer(sgdisk, {"-v", chemin});
        EXPECT_NE(r.sortie.find("No problems found"), std::string::npos) << r.sortie << r.erreur;
    }

    DossierTemporaire travail_;
    TemporaireDetourne temporaire_;
    ArchiveTest archive_;
    std::vector<Rapport> rapports_;
};

TEST_F(EcrireEtVerifier, ClesDeTaillesDiverses) {
    struct Cas {
        const char* nom;
        std::uint64_t lba_secours;
        std::uint64_t en_plus;  // octets de la clé au-delà de l'image
    };
    const std::vector<Cas> cas = {
        {"clé de la taille de l'image", 5000, 0},
        {"un secteur de plus", 5000, 512},
        {"image de 3 Mio tout rond, un secteur de plus", 3 * 2048 - 1, 512},
        {"plusieurs Gio de plus", 5000, 5 * Gio},
        {"au-delà de 2 Tio", 3 * 2048 - 1, 3 * (Gio << 10)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        rapports_.clear();
        ModeleImage m;
        m.lba_secours = c.lba_secours;
        auto v = verifiee(m);
        const std::uint64_t s = v.octets;
        const std::uint64_t k = s + c.en_plus;
        const auto chemin = travail_.chemin() / "cle.bin";
        std::vector<Operation> journal;
        {
            auto fichier = creer_disque_fichier(chemin, k);
            DisqueFautif disque(fichier, {});
            auto r = ecrire(std::move(v), disque, k);
            ASSERT_TRUE(r) << r.message();
            journal = disque.journal();
        }
        EXPECT_EQ(fs::file_size(chemin), k) << "rien n'est écrit hors de la clé";
        verifier_rapports(s);
        if (c.en_plus == 0) {
            EXPECT_EQ(lire_zone(chemin, 0, static_cast<std::size_t>(s)), archive_.image);
        } else {
            // L'image est en place, sauf les secteurs que l'adaptation réécrit : MBR, en-tête
            // primaire, et la fin de l'image quand les entrées de secours la recouvrent.
            const std::uint64_t debut_secours = (k / 512 - 33) * 512;
            const auto bout = static_cast<std::ptrdiff_t>(std::min(s, debut_secours));
            auto sur_cle = lire_zone(chemin, 0, static_cast<std::size_t>(s));
            EXPECT_TRUE(std::equal(sur_cle.begin() + 1024, sur_cle.begin() + bout,
                                   archive_.image.begin() + 1024));
            // Entre la fin de l'image et les entrées de secours, la clé n'a pas changé : aucune
            // écriture n'y touche, et ses bords sont encore les zéros du fichier creux.
            for (const auto& o : journal) {
                EXPECT_FALSE(o.position < debut_secours && s < o.position + o.taille)
                    << "écriture de " << o.taille << " octets à " << o.position;
            }
            if (debut_secours > s) {
                const auto n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(debut_secours - s, Mio));
                const std::vector<std::uint8_t> zeros(n);
                EXPECT_EQ(lire_zone(chemin, s, n), zeros);
                EXPECT_EQ(lire_zone(chemin, debut_secours - n, n), zeros);
            }
            verifier_gpt_adaptee(chemin, k);
            verifier_sgdisk(chemin);
        }
        fs::remove(chemin);
    }
}

TEST_F(EcrireEtVerifier, CapaciteRefuseeAvantToutEcrit) {
    ModeleImage m;
    m.lba_secours = 3000;
    const std::uint64_t s = 3001 * 512;
    for (const std::uint64_t k : {s + 1, s + 513, s - 512, std::uint64_t{0}}) {
        DisqueMemoire memoire(s + Mio);
        DisqueFautif disque(memoire, {});
        auto r = ecrire(verifiee(m), disque, k);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), "La capacité de la clé ne convient pas à l’image.") << k;
        EXPECT_EQ(disque.octets_ecrits(), 0u);
        EXPECT_EQ(disque.positionnements(), 0u);
        EXPECT_TRUE(rapports_.empty());
        EXPECT_TRUE(temporaire_.fichiers().empty()) << "copie supprimée aussi en cas d’échec";
    }
}

TEST_F(EcrireEtVerifier, Pannes) {
    ModeleImage m;
    m.lba_secours = 8000;  // 4 Mio environ : plusieurs blocs
    const std::uint64_t s = 8001 * 512;
    const std::uint64_t k = s + Mio;
    struct Cas {
        const char* nom;
        Pannes pannes;
        std::string attendu;
        bool gpt_adaptee_possible;
    };
    const auto erreur = plateforme::texte_erreur_systeme(5);
    Pannes plein, vider, lire, positionner_copie, positionner_relecture, lire_gpt;
    plein.plein_a = s / 2 + 1000;
    vider.code_vider = 5;
    lire.code_lire = 5;
    lire.lire_a = s / 2;
    positionner_copie.code_positionner = 5;
    positionner_relecture.code_positionner = 5;
    // Positionnements : début de l'écriture, retour au premier Mio, début de la relecture.
    positionner_relecture.positionnement_en_echec = 2;
    lire_gpt.code_lire = 5;
    lire_gpt.lire_a = s;  // l'image se relit, pas la GPT de secours
    Pannes zeros, premier_mio, milieu;
    zeros.code_ecrire = 5;  // les zéros du début, la première écriture
    premier_mio.code_ecrire = 5;
    premier_mio.passage_ecrire = 1;  // le vrai premier Mio, écrit en dernier
    milieu.code_ecrire = 5;
    milieu.ecrire_a = 2 * Mio;
    const std::vector<Cas> cas = {
        {"clé pleine", plein, "failed to write whole buffer", false},
        {"purge en échec", vider, erreur, false},
        {"lecture en échec", lire, erreur, false},
        {"positionnement initial en échec", positionner_copie, erreur, false},
        {"positionnement avant relecture en échec", positionner_relecture, erreur, false},
        {"relecture de la GPT adaptée en échec", lire_gpt, erreur, true},
        {"zéros du premier Mio refusés", zeros, erreur, false},
        {"écriture au milieu refusée", milieu, erreur, false},
        {"premier Mio refusé à la fin", premier_mio, erreur, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        rapports_.clear();
        DisqueMemoire memoire(k);
        DisqueFautif disque(memoire, c.pannes);
        auto r = ecrire(verifiee(m), disque, k);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), c.attendu);
        EXPECT_TRUE(temporaire_.fichiers().empty());
        if (!c.gpt_adaptee_possible) {
            for (const auto& o : disque.journal()) {
                EXPECT_TRUE(o.position + o.taille <= s || o.zeros)
                    << "pas d'adaptation après un échec : " << o.taille << " octets à "
                    << o.position;
            }
        }
    }
}

TEST_F(EcrireEtVerifier, PremierMioEcritEnDernier) {
    struct Cas {
        const char* nom;
        std::uint64_t lba_secours;
    };
    const std::vector<Cas> cas = {
        {"un seul bloc", 127},
        {"exactement 1 Mio", 2047},
        {"plusieurs blocs, le dernier plus court", 5 * 2048 + 99},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        rapports_.clear();
        ModeleImage m;
        m.lba_secours = c.lba_secours;
        auto v = verifiee(m);
        const std::uint64_t s = v.octets;
        DisqueMemoire memoire(s);
        DisqueFautif disque(memoire, {});
        auto r = ecrire(std::move(v), disque, s);
        ASSERT_TRUE(r) << r.message();
        // Des zéros sur le premier Mio et sur la GPT de secours de la clé, la suite dans
        // l'ordre, le premier Mio, la purge.
        const auto tete = static_cast<std::size_t>(std::min<std::uint64_t>(s, Mio));
        std::vector<Operation> attendu = {{0, tete, true}, {s - 33 * 512, 33 * 512, true}};
        for (std::uint64_t p = Mio; p < s; p += Mio) {
            attendu.push_back({p, static_cast<std::size_t>(std::min<std::uint64_t>(s - p, Mio))});
        }
        attendu.push_back({0, tete, false});
        attendu.push_back({0, 0, false, true});
        EXPECT_EQ(disque.journal(), attendu);
        EXPECT_EQ(memoire.contenu(0, static_cast<std::size_t>(s)), archive_.image);
        verifier_rapports(s);
    }
}

// La règle de Windows qui fait échouer l'ordre naïf : la table écrite au secteur 0, Windows
// monte les partitions nouvelles et refuse ensuite d'y écrire.
TEST_F(EcrireEtVerifier, RegleDeWindowsSurLesPartitionsMontees) {
    ModeleImage m;
    m.lba_secours = 4 * 2048 + 500;
    auto v = verifiee(m);
    const std::uint64_t s = v.octets;
    const std::uint64_t k = s + 3 * Mio;
    {
        // L'ordre naïf, de l'octet 0 à la fin, échoue dès le deuxième bloc.
        DisqueMemoire memoire(k);
        DisqueWindows disque(memoire);
        ASSERT_TRUE(plateforme::ecrire_tout(disque, std::span(archive_.image).first(Mio)));
        EXPECT_TRUE(disque.monte());
        auto r = plateforme::ecrire_tout(disque, std::span(archive_.image).subspan(Mio, Mio));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), plateforme::texte_erreur_systeme(5));
    }
    DisqueMemoire memoire(k);
    DisqueWindows disque(memoire);
    auto r = ecrire(std::move(v), disque, k);
    ASSERT_TRUE(r) << r.message();
    EXPECT_TRUE(disque.monte());
    const auto sur_cle = memoire.contenu(0, static_cast<std::size_t>(k));
    EXPECT_TRUE(std::equal(sur_cle.begin() + 1024, sur_cle.begin() + static_cast<std::ptrdiff_t>(s),
                           archive_.image.begin() + 1024));
    const auto chemin = travail_.chemin() / "cle-windows.bin";
    ecrire_fichier(chemin, sur_cle);
    verifier_gpt_adaptee(chemin, k);
    verifier_sgdisk(chemin);
    fs::remove(chemin);
}

TEST_F(EcrireEtVerifier, FausseCapaciteDetectee) {
    ModeleImage m;
    m.lba_secours = 8000;
    const std::uint64_t s = 8001 * 512;
    const std::uint64_t k = 64 * Mio;
    DisqueMemoire memoire(k, s / 2);  // la moitié de l'image boucle sur le début
    DisqueFautif disque(memoire, {});
    auto r = ecrire(verifiee(m), disque, k);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), "Les données relues diffèrent de l’image Velmora.");
    for (const auto& o : disque.journal()) {
        EXPECT_TRUE(o.position + o.taille <= s || o.zeros) << "GPT non adaptée";
    }
    // L'image, les zéros du début (premier Mio, GPT de secours), puis le nettoyage.
    EXPECT_EQ(disque.octets_ecrits(), s + Mio + 33 * 512 + (34 + 33) * 512);
    EXPECT_EQ(disque.vidages(), 2u);
}

// Une ancienne GPT complète, primaire et secours, sur une clé qu'on va réécrire.
void poser_ancienne_gpt(DisqueMemoire& memoire, std::uint64_t k) {
    const std::vector<std::uint8_t> signature = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
    const std::vector<std::uint8_t> pleins(33 * 512, 0xA5);
    for (const std::uint64_t p : {std::uint64_t{0}, k - 33 * 512}) {
        ASSERT_TRUE(memoire.positionner(p));
        ASSERT_TRUE(plateforme::ecrire_tout(memoire, pleins));
    }
    for (const std::uint64_t lba : {std::uint64_t{1}, k / 512 - 1}) {
        ASSERT_TRUE(memoire.positionner(lba * 512));
        ASSERT_TRUE(plateforme::ecrire_tout(memoire, signature));
    }
}

bool que_des_zeros(const std::vector<std::uint8_t>& v) {
    return std::all_of(v.begin(), v.end(), [](auto o) { return o == 0; });
}

// Une clé refusée une fois l'écriture commencée ne garde aucune table : ni la nouvelle, ni
// l'ancienne, ni primaire ni de secours. Le nettoyage vient après l'échec, avant le retour,
// et son propre échec (clé retirée) ne change pas le message.
TEST_F(EcrireEtVerifier, CleRefuseeSansTableValable) {
    ModeleImage m;
    m.lba_secours = 8000;
    const std::uint64_t s = 8001 * 512;
    const std::uint64_t k = s + Mio;
    const auto erreur = plateforme::texte_erreur_systeme(5);
    struct Cas {
        const char* nom;
        Pannes pannes;
        std::optional<std::uint64_t> capacite_reelle;
        std::string attendu;
        bool sans_table;  // faux seulement quand la clé disparaît après le vrai premier Mio
    };
    Pannes milieu, relecture, gpt, premier_mio, vider, retrait_ecriture, retrait_relecture;
    milieu.code_ecrire = 5;
    milieu.ecrire_a = 2 * Mio;
    relecture.code_lire = 5;
    relecture.lire_a = s / 2;
    gpt.code_lire = 5;
    gpt.lire_a = s;  // l'image se relit, pas la GPT adaptée, déjà écrite
    premier_mio.code_ecrire = 5;
    premier_mio.passage_ecrire = 1;
    vider.code_vider = 5;
    // Écritures : zéros du début, zéros de la fin, puis l'image par Mio.
    retrait_ecriture.code_retrait = 19;
    retrait_ecriture.retrait_a = 3;
    retrait_relecture.code_retrait = 19;
    retrait_relecture.retrait_en_lecture_a = s / 2;  // le nettoyage échoue aussi
    const std::string retiree_ecriture(image::message_retiree_ecriture);
    const std::string retiree_relecture(image::message_retiree_relecture);
    const std::vector<Cas> cas = {
        {"écriture refusée au milieu", milieu, {}, erreur, true},
        {"lecture en échec pendant la relecture", relecture, {}, erreur, true},
        {"fausse capacité", {}, s / 2, "Les données relues diffèrent de l’image Velmora.", true},
        {"relecture de la GPT adaptée en échec", gpt, {}, erreur, true},
        {"premier Mio refusé à la fin", premier_mio, {}, erreur, true},
        {"purge en échec", vider, {}, erreur, true},
        // Rien de l'ancienne table : ses deux bouts ont été effacés avant l'image.
        {"clé retirée pendant l'écriture", retrait_ecriture, {}, retiree_ecriture, true},
        {"clé retirée pendant la relecture", retrait_relecture, {}, retiree_relecture, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        rapports_.clear();
        DisqueMemoire memoire(k, c.capacite_reelle);
        poser_ancienne_gpt(memoire, k);
        DisqueFautif disque(memoire, c.pannes);
        auto r = ecrire(verifiee(m), disque, k);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), c.attendu) << "le message reste celui de l'échec";
        // Les trois dernières opérations : les zéros sur LBA 0 à 33, sur les 33 derniers
        // secteurs, la purge. Rien après.
        const auto& j = disque.journal();
        ASSERT_GE(j.size(), 3u);
        const std::vector<Operation> nettoyage = {
            {0, 34 * 512, true}, {k - 33 * 512, 33 * 512, true}, {0, 0, false, true}};
        EXPECT_EQ(std::vector<Operation>(j.end() - 3, j.end()), nettoyage);
        if (c.sans_table) {
            EXPECT_TRUE(que_des_zeros(memoire.contenu(0, 34 * 512)));
            EXPECT_TRUE(que_des_zeros(memoire.contenu(k - 33 * 512, 33 * 512)));
        }
        EXPECT_TRUE(temporaire_.fichiers().empty());
    }
}

// Une clé arrachée : le message le dit, que le système rende une erreur ou des opérations
// vides (Linux) ; une erreur d'une clé encore là garde le texte du système. Le nettoyage est
// tenté dans tous les cas.
TEST_F(EcrireEtVerifier, CleRetireeDite) {
    ModeleImage m;
    m.lba_secours = 8000;
    const std::uint64_t s = 8001 * 512;
    const std::uint64_t k = s + Mio;
    struct Cas {
        const char* nom;
        Pannes pannes;
        std::string attendu;
    };
    // Écritures : zéros du début (0), de la fin (1), l'image après son premier Mio (2 à 4),
    // le premier Mio (5), puis l'adaptation de la GPT.
    Pannes ecriture, ecriture_muette, relecture_muette, adaptation, entree_sortie, pleine;
    ecriture.code_retrait = 19;
    ecriture.retrait_a = 3;
    ecriture_muette.retrait_muet = true;
    ecriture_muette.retrait_a = 3;
    relecture_muette.retrait_muet = true;
    relecture_muette.retrait_en_lecture_a = s / 2;
    adaptation.code_retrait = 19;
    adaptation.retrait_a = 6;
    entree_sortie.code_ecrire = 5;
    entree_sortie.ecrire_a = 2 * Mio;
    pleine.plein_a = 2 * Mio;
    const std::string en_ecriture(image::message_retiree_ecriture);
    const std::string en_relecture(image::message_retiree_relecture);
    const std::vector<Cas> cas = {
        {"retirée pendant l'écriture, erreur du système", ecriture, en_ecriture},
        {"retirée pendant l'écriture, plus rien d'accepté", ecriture_muette, en_ecriture},
        {"retirée pendant la relecture, lectures vides", relecture_muette, en_relecture},
        {"retirée pendant l'adaptation de la GPT", adaptation, en_ecriture},
        {"erreur d'entrée-sortie, clé toujours là", entree_sortie,
         plateforme::texte_erreur_systeme(5)},
        {"clé pleine, toujours là", pleine, std::string(plateforme::ecriture_incomplete)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DisqueMemoire memoire(k);
        DisqueFautif disque(memoire, c.pannes);
        auto r = ecrire(verifiee(m), disque, k);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), c.attendu);
        const auto& j = disque.journal();
        ASSERT_GE(j.size(), 3u);
        EXPECT_EQ(j.back(), (Operation{0, 0, false, true})) << "nettoyage tenté jusqu'à la purge";
    }
}

TEST_F(EcrireEtVerifier, GptAdapteeQuiSeRelitMal) {
    ModeleImage m;
    m.lba_secours = 3000;
    const std::uint64_t s = 3001 * 512;
    const std::uint64_t k = s + Mio;
    // Le dernier secteur annoncé n'existe pas : il retombe sur le secteur 0.
    DisqueMemoire disque(k, k - 512);
    auto r = ecrire(verifiee(m), disque, k);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), "La table GPT adaptée n’a pas pu être vérifiée.");
}

TEST_F(EcrireEtVerifier, ArchiveChangeeApresLaVerification) {
    ModeleImage m;
    m.lba_secours = 4000;
    auto v = verifiee(m);
    const std::uint64_t s = v.octets;
    // L'archive nommée devient autre chose : l'écriture lit la copie privée.
    ModeleImage autre = m;
    autre.graine = 99;
    ecrire_fichier(archive_.chemin, gzip(fabriquer_image(autre)));
    DisqueMemoire disque(s);
    auto r = ecrire(std::move(v), disque, s);
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(disque.contenu(0, static_cast<std::size_t>(s)), archive_.image);
    fs::remove(archive_.chemin);
}

}  // namespace

// Un arrêt demandé (la fenêtre qui a lâché) est vu avant la première écriture, puis à chaque
// bloc écrit ou relu : l'écriture s'arrête là, par le chemin d'une écriture en échec.
TEST_F(EcrireEtVerifier, ArretDemandeVuAuBlocSuivant) {
    struct Cas {
        const char* nom;
        int arret_au_passage;            // dès 1
        std::size_t blocs_image_ecrits;  // écritures de l'image (hors zéros)
    };
    // 5 Mio et un peu : zéros sur le premier Mio, 5 blocs, le premier Mio, puis 2 relectures.
    const std::vector<Cas> cas = {
        {"avant la première écriture", 1, 0},
        {"après le deuxième bloc", 3, 2},
        {"pendant la relecture", 7, 6},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ModeleImage m;
        m.lba_secours = 5 * 2048 + 99;
        auto v = verifiee(m);
        const std::uint64_t s = v.octets;
        DisqueMemoire memoire(s);
        DisqueFautif disque(memoire, {});
        int passages = 0;
        auto r = image::ecrire_et_verifier(std::move(v), disque, s, {}, nullptr,
                                           [&] { return ++passages < c.arret_au_passage; });
        EXPECT_EQ(r.message(), image::message_ecriture_arretee);
        EXPECT_EQ(passages, c.arret_au_passage);
        std::size_t blocs = 0;
        for (const auto& o : disque.journal()) blocs += !o.zeros && !o.purge && o.taille > 0;
        EXPECT_EQ(blocs, c.blocs_image_ecrits);
    }
}
