// Le chemin de l'image que reçoit l'installateur élevé : absolu, et hors lecteur réseau.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/chemins.hpp"

namespace {

using namespace velmora;

TEST(CheminPourInstallateur, UnCheminRelatifDevientAbsolu) {
    const std::string courant = std::filesystem::current_path().string();
    for (const std::string relatif :
         {"velmora-amd64.img.gz", "dist/image-usb/velmora.img.gz", "dossier é’/clé.img.gz"}) {
        auto r = plateforme::chemin_pour_installateur(depuis_utf8(relatif));
        ASSERT_TRUE(r) << r.message();
        const std::string& a = r->octets;
        EXPECT_EQ(a.rfind(courant, 0), 0u) << a;
        EXPECT_TRUE(std::filesystem::path(a).is_absolute()) << a;
        EXPECT_EQ(std::filesystem::path(a).filename(), std::filesystem::path(relatif).filename())
            << a;
    }
}

TEST(CheminPourInstallateur, UnCheminAbsoluResteLeMeme) {
    const std::string absolu = (std::filesystem::current_path() / "velmora-amd64.img.gz").string();
    auto r = plateforme::chemin_pour_installateur(depuis_utf8(absolu));
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(r->octets, absolu);
}

// La décision sur les lecteurs réseau, avec des faux : Z: est un lecteur réseau dont la forme
// universelle est connue, Y: un lecteur réseau déconnecté.
TEST(HorsLecteurReseau, Table) {
    std::vector<std::string> demandes;
    const plateforme::LecteursReseau lecteurs{
        [](char l) { return l == 'Z' || l == 'z' || l == 'Y'; },
        [&](const ChaineSysteme& c) -> Resultat<ChaineSysteme> {
            demandes.push_back(c.octets);
            if (c.octets[0] == 'Y') return echec("The network connection is not available");
            return ChaineSysteme{"\\\\serveur\\partage" + c.octets.substr(2)};
        }};
    struct Cas {
        std::string chemin;
        std::optional<std::string> attendu;  // absent : un message
    };
    const std::vector<Cas> cas = {
        {"C:\\Images\\velmora.img.gz", "C:\\Images\\velmora.img.gz"},
        {"Z:\\Images\\velmora.img.gz", "\\\\serveur\\partage\\Images\\velmora.img.gz"},
        {"z:\\v.img.gz", "\\\\serveur\\partage\\v.img.gz"},
        {"\\\\serveur\\partage\\v.img.gz", "\\\\serveur\\partage\\v.img.gz"},
        {"/home/camille/v.img.gz", "/home/camille/v.img.gz"},
        {"Y:\\v.img.gz", std::nullopt},
    };
    for (const auto& c : cas) {
        auto r = plateforme::hors_lecteur_reseau(depuis_utf8(c.chemin), lecteurs);
        if (c.attendu) {
            ASSERT_TRUE(r) << c.chemin << " : " << r.message();
            EXPECT_EQ(r->octets, *c.attendu) << c.chemin;
        } else {
            ASSERT_FALSE(r) << c.chemin;
            EXPECT_NE(r.message().find("lecteur réseau Y:"), std::string::npos) << r.message();
            EXPECT_NE(r.message().find("The network connection is not available"),
                      std::string::npos);
            EXPECT_NE(r.message().find("Copie l’image sur un disque local"), std::string::npos);
        }
    }
    // Seuls les lecteurs réseau sont demandés au système.
    EXPECT_EQ(demandes.size(), 3u);
}

}  // namespace

namespace {

// La forme « \\?\ » des chemins complets, au-delà de MAX_PATH.
TEST(FormeEtendue, Table) {
    struct Cas {
        std::string chemin, attendu;
    };
    const std::vector<Cas> cas = {
        {"C:\\Images\\velmora.img.gz", "\\\\?\\C:\\Images\\velmora.img.gz"},
        {"d:\\v.img.gz", "\\\\?\\d:\\v.img.gz"},
        {"\\\\serveur\\partage\\v.img.gz", "\\\\?\\UNC\\serveur\\partage\\v.img.gz"},
        {"\\\\?\\C:\\v.img.gz", "\\\\?\\C:\\v.img.gz"},
        {"\\\\?\\UNC\\serveur\\partage\\v", "\\\\?\\UNC\\serveur\\partage\\v"},
        {"\\\\.\\pipe\\velmora", "\\\\.\\pipe\\velmora"},
        {"C:relatif\\v.img.gz", "C:relatif\\v.img.gz"},
        {"relatif\\v.img.gz", "relatif\\v.img.gz"},
        {"/home/camille/v.img.gz", "/home/camille/v.img.gz"},
        {"\\\\", "\\\\"},
    };
    for (const auto& c : cas) EXPECT_EQ(plateforme::forme_etendue(c.chemin), c.attendu) << c.chemin;
}

// Les cibles DOS d'un faux système : S:, R:, U: et T: sont des subst (T: sur S:), B: se vise
// lui-même, V: vise un volume sans lettre, C: et Z: sont un disque et un lecteur réseau.
TEST(HorsLecteurSubstitue, Table) {
    const std::map<char, std::string> cibles = {
        {'S', "\\??\\C:\\Images\\Velmora"},
        {'R', "\\??\\C:\\"},
        {'U', "\\??\\UNC\\serveur\\partage\\dossier"},
        {'T', "\\??\\S:\\sous"},
        {'B', "\\??\\B:\\boucle"},
        {'V', "\\??\\Volume{0123abcd-4567-89ef-abcd-0123456789ef}\\"},
        {'C', "\\Device\\HarddiskVolume3"},
        {'Z', "\\Device\\LanmanRedirector\\;Z:000000000001a2b3\\serveur\\partage"},
    };
    const auto cible = [&](char lettre) -> std::optional<std::string> {
        const auto i = cibles.find(static_cast<char>(std::toupper(lettre)));
        if (i == cibles.end()) return std::nullopt;
        return i->second;
    };
    struct Cas {
        std::string chemin, attendu;
    };
    const std::vector<Cas> cas = {
        {"S:\\v.img.gz", "C:\\Images\\Velmora\\v.img.gz"},
        {"s:\\a\\v.img.gz", "C:\\Images\\Velmora\\a\\v.img.gz"},
        {"R:\\v.img.gz", "C:\\v.img.gz"},
        {"R:\\", "C:\\"},
        {"R:", "C:\\"},
        {"U:\\a\\v.img.gz", "\\\\serveur\\partage\\dossier\\a\\v.img.gz"},
        {"T:\\v.img.gz", "C:\\Images\\Velmora\\sous\\v.img.gz"},
        {"V:\\v.img.gz", "V:\\v.img.gz"},
        {"C:\\v.img.gz", "C:\\v.img.gz"},
        {"Z:\\v.img.gz", "Z:\\v.img.gz"},
        {"N:\\v.img.gz", "N:\\v.img.gz"},
        {"\\\\serveur\\partage\\v.img.gz", "\\\\serveur\\partage\\v.img.gz"},
        {"/home/camille/v.img.gz", "/home/camille/v.img.gz"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(plateforme::hors_lecteur_substitue(depuis_utf8(c.chemin), cible).octets,
                  c.attendu)
            << c.chemin;
    }
    // Une cible qui se vise elle-même s'arrête : le chemin reste sur B:.
    const auto boucle = plateforme::hors_lecteur_substitue(depuis_utf8("B:\\v.img.gz"), cible);
    EXPECT_EQ(boucle.octets.substr(0, 3), "B:\\");
}

}  // namespace
