// L'éjection du moteur PowerShell : le chemin d'interface tiré de l'empreinte.
#include <gtest/gtest.h>

#include "disques/ejection.hpp"
#include "disques/windows/ejection.hpp"

namespace velmora::disques {
namespace {

TEST(EjectionWindows, CheminDInterfaceTireDeLEmpreinte) {
    struct Cas {
        const char* empreinte;
        std::optional<std::string> chemin;  // rien : refusé sans appel
    };
    const Cas cas[] = {
        {R"(\\?\usbstor#disk&ven_sandisk&prod_ultra#4c530001&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}:4C530001)",
         R"(\\?\usbstor#disk&ven_sandisk&prod_ultra#4c530001&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b})"},
        {"usbstor#disk:AB:CD", "usbstor#disk"},
        {":4C530001", std::nullopt},
        {"sans-deux-points", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.empreinte);
        std::vector<std::string> appels;
        const auto ejecter = [&](std::string_view chemin) {
            appels.emplace_back(chemin);
            return Succes{};
        };
        Disque d;
        d.identifiant = "PhysicalDrive2";
        d.empreinte = c.empreinte;
        auto fait = ejecter_cle_windows(d, ejecter);
        EXPECT_EQ(fait.ok(), c.chemin.has_value());
        if (c.chemin) {
            EXPECT_EQ(appels, std::vector<std::string>{*c.chemin});
            EXPECT_EQ(*fait, message_cle_ejectee);
        } else {
            EXPECT_TRUE(appels.empty());
        }
    }
}

TEST(EjectionWindows, RefusDuSystemeRenduTelQuel) {
    const auto refus = [](std::string_view) {
        return Succes(echec("La clé n’a pas pu être éjectée (refusé par le système, motif 6)."));
    };
    Disque d;
    d.empreinte = "usbstor#disk:1";
    auto fait = ejecter_cle_windows(d, refus);
    ASSERT_FALSE(fait);
    EXPECT_EQ(fait.message(), "La clé n’a pas pu être éjectée (refusé par le système, motif 6).");
}

}  // namespace
}  // namespace velmora::disques
