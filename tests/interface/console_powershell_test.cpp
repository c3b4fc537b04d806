// Les quatre PowerShell, avec et sans console : sans console, chacun part avec CREATE_NO_WINDOW
// (sinon Windows lui ouvre une console visible) ; avec une console, l'inventaire et les volumes
// la partagent, l'élévation et le sélecteur gardent CREATE_NO_WINDOW.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "disques/disques.hpp"
#include "disques/windows/powershell.hpp"
#include "disques/windows/scripts.hpp"
#include "elevation/elevation.hpp"
#include "elevation/windows/powershell.hpp"
#include "elevation/windows/scripts.hpp"
#include "interface/windows/scripts.hpp"
#include "interface/windows/selecteur.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"
#include "soutien/faux_peripheriques.hpp"
#include "soutien/scenario_lancement.hpp"

namespace velmora {
namespace {

using plateforme::creer_sans_fenetre;

const disques::Disque cle{"PhysicalDrive3", "Flash Disk", 16008609792, 512, "usb#7:A1B2"};
const std::string inventaire_cle =
    R"([{"Number":3,"FriendlyName":"Flash Disk","Size":16008609792,"LogicalSectorSize":512,)"
    R"("Path":"usb#7","UniqueId":"A1B2"}])";

// Les drapeaux de création de chaque PowerShell lancé, par script reconnu.
class Lancements {
  public:
    Lancements() {
        plateforme::observer_lancements([this](const plateforme::Commande& c) {
            const std::lock_guard garde(verrou_);
            const std::string script = c.arguments.size() == 4 ? c.arguments[3].octets : "";
            vus_.emplace_back(nom(script), c.drapeaux);
        });
    }
    ~Lancements() { plateforme::observer_lancements({}); }
    std::vector<std::pair<std::string, std::uint32_t>> vus() {
        const std::lock_guard garde(verrou_);
        return vus_;
    }

  private:
    static std::string nom(const std::string& script) {
        if (script == disques::script_inventaire) return "inventaire";
        if (script == disques::script_volumes) return "volumes";
        if (script == elevation::script_elevation) return "elevation";
        if (script == interface::script_selecteur) return "selecteur";
        return "autre";
    }
    std::mutex verrou_;
    std::vector<std::pair<std::string, std::uint32_t>> vus_;
};

class ConsolePowershell : public ::testing::Test {
  protected:
    void TearDown() override { plateforme::simuler_console(std::nullopt); }
};

TEST_F(ConsolePowershell, DrapeauxDeCreationDesQuatreCommandes) {
    using Vus = std::vector<std::pair<std::string, std::uint32_t>>;
    struct Cas {
        bool console;
        Vus attendus;
    };
    const Cas cas[] = {
        {true,
         {{"inventaire", 0},
          {"inventaire", 0},
          {"volumes", 0},
          {"inventaire", 0},
          {"inventaire", 0},
          {"elevation", creer_sans_fenetre},
          {"selecteur", creer_sans_fenetre}}},
        {false,
         {{"inventaire", creer_sans_fenetre},
          {"inventaire", creer_sans_fenetre},
          {"volumes", creer_sans_fenetre},
          {"inventaire", creer_sans_fenetre},
          {"inventaire", creer_sans_fenetre},
          {"elevation", creer_sans_fenetre},
          {"selecteur", creer_sans_fenetre}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.console ? "avec console" : "sans console");
        plateforme::simuler_console(c.console);
        soutien::ScenarioLancement scenario({{"inventaire", "", "", "[]", 0},
                                             {"inventaire", "", "", inventaire_cle, 0},
                                             {"volumes", "", "", "[]", 0},
                                             {"inventaire", "", "", inventaire_cle, 0},
                                             {"inventaire", "", "", inventaire_cle, 0},
                                             {"elevation", "refuse", "", "", 1},
                                             {"selecteur", "", "", "", 1}});
        Lancements lancements;
        auto liste = disques::lister_disques(disques::ReglagesInventaire{});
        EXPECT_TRUE(liste) << liste.message();
        soutien::FauxAcces acces;
        disques::SourcePowershell source;
        auto prise = disques::ouvrir_cle_exclusive(cle, source, acces);
        EXPECT_TRUE(prise) << prise.message();
        auto [emetteur, recepteur] = creer_file_messages<installateur::Evenement>();
        auto lancement =
            elevation::lancer_installateur(depuis_utf8("C:\\v.img.gz"), cle, cle.identifiant,
                                           emetteur, elevation::lancer_par_powershell);
        ASSERT_FALSE(lancement);
        EXPECT_EQ(lancement.message(), elevation::message_droits_refuses);
        auto choix = interface::choisir_image_powershell();
        EXPECT_TRUE(choix) << choix.message();
        EXPECT_EQ(lancements.vus(), c.attendus);
    }
}

}  // namespace
}  // namespace velmora
