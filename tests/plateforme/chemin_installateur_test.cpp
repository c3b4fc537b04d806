// Le chemin de l'image que reçoit l'installateur élevé : absolu, et hors lecteur réseau.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/plateforme.hpp"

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
