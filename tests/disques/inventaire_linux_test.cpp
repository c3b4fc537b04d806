// L'inventaire du noyau Linux, sur de faux arbres sysfs et /proc.
#include <gtest/gtest.h>

#include <functional>

#include "disques/linux/noyau.hpp"
#include "soutien/arbre_noyau.hpp"

namespace velmora::disques {
namespace {

using soutien::ArbreNoyau;
using soutien::DisqueFaux;

std::vector<std::string> identifiants(const ArbreNoyau& arbre) {
    const auto r = lister_disques_linux(arbre.racines());
    EXPECT_TRUE(r) << (r ? "" : r.message());
    std::vector<std::string> ids;
    if (r) {
        for (const auto& d : *r) ids.push_back(d.identifiant);
    }
    return ids;
}

DisqueFaux cle(std::string nom, std::string numero,
               std::vector<std::pair<std::string, std::string>> partitions = {}) {
    DisqueFaux d;
    d.nom = std::move(nom);
    d.numero = std::move(numero);
    d.partitions = std::move(partitions);
    return d;
}

TEST(InventaireLinux, EnregistrementDUneCle) {
    ArbreNoyau arbre;
    arbre.ajouter(cle("sdb", "8:16"));
    const auto r = lister_disques_linux(arbre.racines());
    ASSERT_TRUE(r) << r.message();
    ASSERT_EQ(r->size(), 1u);
    const Disque& d = (*r)[0];
    EXPECT_EQ(d.identifiant, "/dev/sdb");
    EXPECT_EQ(d.modele, "SanDisk Ultra");
    EXPECT_EQ(d.octets, 31266816ull * 512);
    EXPECT_EQ(d.secteur, 512u);
    EXPECT_EQ(d.empreinte,
              "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host3/target3:0:0/"
              "3:0:0:1/block/sdb:4C530001");
}

TEST(InventaireLinux, ModeleEtNumeroDeSerie) {
    struct Cas {
        std::string vendeur, modele;
        std::optional<std::string> serie;
        std::string attendu_modele, fin_empreinte;
    };
    const std::vector<Cas> cas = {
        {"  Kingston", "DataTraveler 3.0 ", "ABC", "Kingston DataTraveler 3.0", "/sdb:ABC"},
        {"", "", "ABC", "Support USB", "/sdb:ABC"},
        {"   ", "Flash Disk", "ABC", "Flash Disk", "/sdb:ABC"},
        {"Generic", "", "ABC", "Generic", "/sdb:ABC"},
        // Sans numéro de série : rien, pas celui du concentrateur au-dessus.
        {"SanDisk", "Ultra", std::nullopt, "SanDisk Ultra", "/sdb:"},
    };
    for (const auto& c : cas) {
        ArbreNoyau arbre;
        auto d = cle("sdb", "8:16");
        d.vendeur = c.vendeur;
        d.modele = c.modele;
        d.serie = c.serie;
        arbre.ajouter(d);
        const auto r = lister_disques_linux(arbre.racines());
        ASSERT_TRUE(r && r->size() == 1) << c.attendu_modele;
        EXPECT_EQ((*r)[0].modele, c.attendu_modele);
        const auto& e = (*r)[0].empreinte;
        EXPECT_EQ(e.substr(e.size() - c.fin_empreinte.size()), c.fin_empreinte) << e;
    }
}

TEST(InventaireLinux, CeQuiEstEcarte) {
    struct Cas {
        std::string nom;
        std::function<void(ArbreNoyau&)> preparer;
        std::vector<std::string> attendus;
    };
    const auto simple = [](DisqueFaux d) { return [d](ArbreNoyau& a) { a.ajouter(d); }; };
    auto non_usb = cle("vda", "254:0");
    non_usb.usb = false;
    auto lecture_seule = cle("sdb", "8:16");
    lecture_seule.lecture_seule = "1";
    auto vide = cle("sdb", "8:16");
    vide.secteurs = 0;
    auto grands_secteurs = cle("sdb", "8:16");
    grands_secteurs.secteur = 4096;
    auto boucle = cle("loop0", "7:0");
    const std::vector<std::pair<std::string, std::string>> parts = {{"sdb1", "8:17"},
                                                                    {"sdb2", "8:18"}};
    const std::vector<Cas> cas = {
        {"clé USB", simple(cle("sdb", "8:16")), {"/dev/sdb"}},
        {"disque virtio", simple(non_usb), {}},
        {"lecture seule", simple(lecture_seule), {}},
        {"taille nulle", simple(vide), {}},
        // Listée comme sous Windows ; c'est le contrôle d'identité qui la refuse.
        {"secteurs de 4096 octets", simple(grands_secteurs), {"/dev/sdb"}},
        {"loop sous USB", simple(boucle), {}},
        {"partition montée ailleurs",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.monter("8:17", "/media/moi/CLÉ USB");
         },
         {"/dev/sdb"}},
        {"partition montée à /",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.monter("8:18", "/");
         },
         {}},
        {"disque entier monté à /boot/efi",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16"));
             a.monter("8:16", "/boot/efi");
         },
         {}},
        {"partitions à /usr et /var",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.monter("8:17", "/usr");
             a.ajouter(cle("sdc", "8:32", {{"sdc1", "8:33"}}));
             a.monter("8:33", "/var");
             a.ajouter(cle("sdd", "8:48", {{"sdd1", "8:49"}}));
             a.monter("8:49", "/boot");
         },
         {}},
        {"/ sur device-mapper bâti sur la clé",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.porteur("sdb", "sdb2", "dm-0", "254:0");
             a.monter("254:0", "/");
         },
         {}},
        {"échange sur une partition",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.echanger("/dev/sdb2");
         },
         {}},
        {"fichier d'échange ailleurs",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.echanger("/sdb");
         },
         {"/dev/sdb"}},
        {"un point qui ressemble à /",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdb", "8:16", parts));
             a.monter("8:17", "/usr/local");
             a.monter("8:18", "/boot2");
         },
         {"/dev/sdb"}},
        {"par nom du noyau",
         [&](ArbreNoyau& a) {
             a.ajouter(cle("sdc", "8:32"));
             a.ajouter(non_usb);
             a.ajouter(cle("sdb", "8:16"));
         },
         {"/dev/sdb", "/dev/sdc"}},
    };
    for (const auto& c : cas) {
        ArbreNoyau arbre;
        c.preparer(arbre);
        EXPECT_EQ(identifiants(arbre), c.attendus) << c.nom;
    }
}

TEST(InventaireLinux, ArbreIllisible) {
    ArbreNoyau arbre;
    auto racines = arbre.racines();
    racines.sys = racines.sys / "absent";
    const auto r = lister_disques_linux(racines);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message().rfind("L’inventaire des disques du noyau est illisible (", 0), 0u)
        << r.message();
}

TEST(InventaireLinux, LectureDeMountinfoEtDeSwaps) {
    const auto m = lire_montages(
        "22 1 0:21 / /proc rw - proc proc rw\n"
        "40 22 8:17 / /media/a\\040b\\134c rw - vfat /dev/sdb1 rw\n"
        "court\n");
    EXPECT_EQ(m, (std::vector<Montage>{{"0:21", "/proc"}, {"8:17", "/media/a b\\c"}}));
    EXPECT_EQ(lire_swaps("Filename Type Size Used Priority\n/dev/sdb2 partition 1 0 -2\n"
                         "/swap\\040file file 1 0 -3\n/dev/dm-1 partition 1 0 -4\n"),
              (std::vector<std::string>{"sdb2", "dm-1"}));
}

TEST(InventaireLinux, CheminsDeDisque) {
    for (const char* bon : {"/dev/sdb", "/dev/nvme0n1", "/dev/mmcblk0"}) {
        EXPECT_TRUE(est_chemin_disque_linux(bon)) << bon;
    }
    for (const char* mauvais : {"sdb", "dev/sdb", "/dev/", "/dev/..", "/dev/.", "/dev/../sda",
                                "/dev/disk/by-id/x", "/tmp/sdb", "PhysicalDrive1", ""}) {
        EXPECT_FALSE(est_chemin_disque_linux(mauvais)) << mauvais;
    }
}

}  // namespace
}  // namespace velmora::disques
