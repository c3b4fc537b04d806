// L'éjection par udisksctl : les commandes passées au faux lanceur, et ce que voit l'utilisateur.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "disques/ejection.hpp"
#include "disques/linux/ejection.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::disques {
namespace {

namespace fs = std::filesystem;
using plateforme::Commande;
using plateforme::ExecutionProgramme;
using plateforme::SortieProgramme;

struct Essai {
    soutien::DossierTemporaire dossier;
    std::vector<std::string> lancees;  // programme puis arguments, séparés par des espaces
    std::function<Resultat<ExecutionProgramme>(const Commande&)> reponse = [](const Commande&) {
        return Resultat<ExecutionProgramme>(ExecutionProgramme{SortieProgramme{}});
    };

    Essai() {
        fs::create_directories(dossier / "bin");
        fs::create_directories(dossier / "sys/block/sdb/sdb1");
        fs::create_directories(dossier / "sys/block/sdb/sdb2");
        fs::create_directories(dossier / "sys/block/sdb/queue");  // pas une partition
        std::ofstream(dossier / "sys/block/sdb/sdb1/partition") << "1\n";
        std::ofstream(dossier / "sys/block/sdb/sdb2/partition") << "2\n";
    }
    void installer_udisksctl() {
        const auto p = dossier / "bin/udisksctl";
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    ReglagesEjection reglages() {
        ReglagesEjection r;
        r.dossiers = {depuis_utf8((dossier / "bin").string())};
        r.sys = dossier / "sys";
        r.executer = [this](const Commande& c, std::chrono::milliseconds) {
            std::string ligne = c.programme.octets;
            for (const auto& a : c.arguments) ligne += " " + a.octets;
            lancees.push_back(ligne);
            return reponse(c);
        };
        return r;
    }
};

Disque cle(std::string identifiant) {
    Disque d;
    d.identifiant = std::move(identifiant);
    d.modele = "Flash Disk";
    return d;
}

TEST(EjectionLinux, DemonteLesPartitionsPuisCoupeLaCle) {
    Essai e;
    e.installer_udisksctl();
    auto r = ejecter_cle_linux(cle("/dev/sdb"), e.reglages());
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(*r, message_cle_ejectee);
    const std::string u = (e.dossier / "bin/udisksctl").string();
    EXPECT_EQ(e.lancees, (std::vector<std::string>{u + " unmount --block-device /dev/sdb1",
                                                   u + " unmount --block-device /dev/sdb2",
                                                   u + " power-off --block-device /dev/sdb"}));
}

TEST(EjectionLinux, SansUdisksLeConseilDuVoyantEtAucuneCommande) {
    Essai e;
    auto r = ejecter_cle_linux(cle("/dev/sdb"), e.reglages());
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(*r, message_retirer_apres_voyant);
    EXPECT_TRUE(e.lancees.empty());
}

TEST(EjectionLinux, EchecsEnUneLigne) {
    struct Cas {
        const char* nom;
        std::function<Resultat<ExecutionProgramme>(const Commande&)> reponse;
        std::string attendu;
    };
    const auto sortie = [](std::int64_t code, std::string erreur, std::string texte = {}) {
        return [=](const Commande& c) {
            // Les démontages réussissent ou non : seul le refus de couper compte.
            if (c.arguments.front().octets != "power-off")
                return Resultat<ExecutionProgramme>(
                    ExecutionProgramme{SortieProgramme{1, "", "x"}});
            return Resultat<ExecutionProgramme>(
                ExecutionProgramme{SortieProgramme{code, texte, erreur}});
        };
    };
    const Cas cas[] = {
        {"refus", sortie(1, "\n  Error powering off drive: busy  \nsuite\n"),
         "La clé n’a pas pu être éjectée (Error powering off drive: busy). Ferme ce qui "
         "l’utilise, puis réessaie."},
        {"muet", sortie(3, ""),
         "La clé n’a pas pu être éjectée (code 3). Ferme ce qui "
         "l’utilise, puis réessaie."},
        {"délai",
         [](const Commande&) { return Resultat<ExecutionProgramme>(ExecutionProgramme{}); },
         "La clé n’a pas pu être éjectée (udisksctl ne répond pas). Ferme ce qui l’utilise, "
         "puis réessaie."},
        {"lancement",
         [](const Commande&) { return Resultat<ExecutionProgramme>(echec("Permission denied")); },
         "La clé n’a pas pu être éjectée (Permission denied). Ferme ce qui l’utilise, puis "
         "réessaie."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Essai e;
        e.installer_udisksctl();
        e.reponse = c.reponse;
        auto r = ejecter_cle_linux(cle("/dev/sdb"), e.reglages());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.message(), c.attendu);
        EXPECT_EQ(r.message().find('\n'), std::string::npos);
    }
}

TEST(EjectionLinux, IdentifiantInattenduRienLance) {
    for (const char* id : {"sdb", "/dev/../dev/sdb", "/dev/", "/tmp/sdb"}) {
        SCOPED_TRACE(id);
        Essai e;
        e.installer_udisksctl();
        EXPECT_FALSE(ejecter_cle_linux(cle(id), e.reglages()));
        EXPECT_TRUE(e.lancees.empty());
    }
}

}  // namespace
}  // namespace velmora::disques
