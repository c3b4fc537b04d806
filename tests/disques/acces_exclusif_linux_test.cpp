// La prise exclusive d'une clé par les parties du noyau Linux : faux arbres et faux accès.
#include <gtest/gtest.h>

#include <cerrno>

#include "disques/linux/noyau.hpp"
#include "plateforme/erreurs.hpp"
#include "soutien/arbre_noyau.hpp"
#include "soutien/faux_peripheriques.hpp"

namespace velmora::disques {
namespace {

using Journal = std::vector<std::string>;

struct Montage {
    soutien::ArbreNoyau arbre;
    Disque disque;
    Montage() {
        soutien::DisqueFaux d;
        d.partitions = {{"sdb1", "8:17"}, {"sdb2", "8:18"}};
        arbre.ajouter(d);
        soutien::DisqueFaux autre;
        autre.nom = "sdc";
        autre.numero = "8:32";
        autre.partitions = {{"sdc1", "8:33"}};
        arbre.ajouter(autre);
        disque = lister_disques_linux(arbre.racines())->at(0);
    }
    Verification verification(int& controles) const {
        return [this, &controles](const Disque& d) {
            ++controles;
            return verifier_cle_selectionnee(
                d, [this] { return lister_disques_linux(arbre.racines()); });
        };
    }
};

TEST(AccesExclusifLinux, DemonteLeDernierMonteDAbordPuisOuvreLeDisqueEntier) {
    Montage m;
    m.arbre.monter("8:17", "/media/moi/VELMORA EFI");
    m.arbre.monter("8:33", "/media/moi/autre");
    m.arbre.monter("8:18", "/mnt/donnees");
    m.arbre.monter("8:17", "/mnt/lien");
    soutien::FauxAcces acces;
    int controles = 0;
    SourceNoyau source(m.arbre.racines());
    auto r = ouvrir_cle_exclusive(m.disque, source, acces, m.verification(controles));
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(controles, 3);
    const Journal attendu = {"ouvrir_volume /mnt/lien",
                             "verrouiller /mnt/lien",
                             "demonter /mnt/lien",
                             "ouvrir_volume /mnt/donnees",
                             "verrouiller /mnt/donnees",
                             "demonter /mnt/donnees",
                             "ouvrir_volume /media/moi/VELMORA EFI",
                             "verrouiller /media/moi/VELMORA EFI",
                             "demonter /media/moi/VELMORA EFI",
                             "ouvrir_disque /dev/sdb"};
    EXPECT_EQ(acces.journal(), attendu);
}

// Un fichier ouvert sur une partition (EBUSY) : le point de montage est nommé, avec le conseil.
TEST(AccesExclusifLinux, EchecsDansLOrdre) {
    struct Cas {
        std::string nom;
        std::string operation, chemin;
        std::uint32_t code;
        std::string message;
        std::size_t appels;  // entrées du journal avant les fermetures
    };
    const std::string conseil(conseil_verrou);
    const auto occupe = plateforme::texte_erreur_systeme(EBUSY);
    const std::vector<Cas> cas = {
        {"démontage occupé", "demonter", "/mnt/b", EBUSY,
         "La partition montée sur /mnt/b est utilisée par un programme (" + occupe + ")." + conseil,
         3},
        {"second démontage", "demonter", "/mnt/a", EBUSY,
         "La partition montée sur /mnt/a est utilisée par un programme (" + occupe + ")." + conseil,
         6},
        {"démontage refusé autrement", "demonter", "/mnt/b", EPERM,
         "La partition montée sur /mnt/b n’a pas pu être démontée (" +
             plateforme::texte_erreur_systeme(EPERM) + ").",
         3},
        {"disque déjà ouvert", "ouvrir_disque", "/dev/sdb", EBUSY,
         "La clé /dev/sdb est utilisée par un programme (" + occupe + ")." + conseil, 7},
        {"disque absent", "ouvrir_disque", "/dev/sdb", ENOENT,
         plateforme::texte_erreur_systeme(ENOENT), 7},
    };
    for (const auto& c : cas) {
        Montage m;
        m.arbre.monter("8:17", "/mnt/a");
        m.arbre.monter("8:18", "/mnt/b");
        soutien::FauxAcces acces;
        acces.faire_echouer_systeme(c.operation, c.chemin, c.code);
        int controles = 0;
        SourceNoyau source(m.arbre.racines());
        auto r = ouvrir_cle_exclusive(m.disque, source, acces, m.verification(controles));
        ASSERT_FALSE(r) << c.nom;
        EXPECT_EQ(r.message(), c.message) << c.nom;
        const auto journal = acces.journal();
        ASSERT_GE(journal.size(), c.appels) << c.nom;
        EXPECT_EQ(journal[c.appels - 1].rfind(c.operation + " " + c.chemin, 0), 0u) << c.nom;
        EXPECT_EQ(acces.ouvertes(), 0u) << c.nom;
    }
}

TEST(AccesExclusifLinux, ControleDIdentite) {
    struct Cas {
        std::string nom;
        std::function<void(Disque&)> changer;
        std::string message;
    };
    const std::vector<Cas> cas = {
        {"autre chemin", [](Disque& d) { d.identifiant = "/tmp/sdb"; },
         "La clé sélectionnée a changé. Actualise la liste des disques."},
        {"chemin relatif", [](Disque& d) { d.identifiant = "sdb"; },
         "La clé sélectionnée a changé. Actualise la liste des disques."},
        {"autre taille", [](Disque& d) { d.octets += 512; },
         "La clé sélectionnée a changé. Actualise la liste des disques."},
        {"autre empreinte", [](Disque& d) { d.empreinte += "x"; },
         "La clé sélectionnée a changé. Actualise la liste des disques."},
    };
    for (const auto& c : cas) {
        Montage m;
        m.arbre.monter("8:17", "/mnt/a");
        Disque d = m.disque;
        c.changer(d);
        soutien::FauxAcces acces;
        int controles = 0;
        SourceNoyau source(m.arbre.racines());
        auto r = ouvrir_cle_exclusive(d, source, acces, m.verification(controles));
        ASSERT_FALSE(r) << c.nom;
        EXPECT_EQ(r.message(), c.message) << c.nom;
        EXPECT_EQ(controles, 1) << c.nom;
        EXPECT_TRUE(acces.journal().empty()) << c.nom;
    }
    // Un chemin hors de /dev n'est jamais ouvert, même si la vérification le laisse passer.
    Montage m;
    Disque d = m.disque;
    d.identifiant = "/dev/../tmp/x";
    soutien::FauxAcces acces;
    SourceNoyau source(m.arbre.racines());
    auto r = ouvrir_cle_exclusive(d, source, acces, [](const Disque&) { return Succes{}; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), "Chemin de disque Linux invalide.");
    EXPECT_TRUE(acces.journal().empty());
}

TEST(AccesExclusifLinux, SecteursDe4096OctetsRefuses) {
    soutien::ArbreNoyau arbre;
    soutien::DisqueFaux d;
    d.secteur = 4096;
    arbre.ajouter(d);
    const auto disques = lister_disques_linux(arbre.racines());
    ASSERT_TRUE(disques && disques->size() == 1);
    soutien::FauxAcces acces;
    SourceNoyau source(arbre.racines());
    auto r = ouvrir_cle_exclusive(disques->at(0), source, acces);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), "Cette image nécessite une clé à secteurs logiques de 512 octets.");
    EXPECT_TRUE(acces.journal().empty());
}

}  // namespace
}  // namespace velmora::disques
