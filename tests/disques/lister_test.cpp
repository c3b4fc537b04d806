// velmora-usb --lister vu de l'extérieur, avec le faux powershell.exe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plateforme/processus.hpp"
#include "soutien/scenario_powershell.hpp"

namespace {

using namespace velmora;
using soutien::Reponse;
using soutien::ScenarioPowershell;

plateforme::SortieProgramme lister() {
    plateforme::Commande commande;
    commande.programme = depuis_utf8(VELMORA_USB);
    commande.arguments = {depuis_utf8("--lister")};
    auto execution = plateforme::executer_programme(commande);
    EXPECT_TRUE(execution.ok()) << (execution.ok() ? "" : execution.message());
    if (!execution || !execution->termine) return {-1, {}, {}};
    return *execution->termine;
}

TEST(Lister, CasDeBoutEnBout) {
    Reponse panne;
    panne.script = "inventaire";
    panne.code = 1;
    panne.erreur = "Get-Disk : Le service de stockage ne répond pas.\r\n";
    struct Cas {
        std::string nom;
        Reponse reponse;
        int code;
        std::string sortie;
        std::string erreur;
    };
    const std::vector<Cas> cas = {
        {"deux disques",
         soutien::reponse_inventaire(
             R"([{"Number":2,"FriendlyName":"SanDisk  Cruzer Blade","Size":16008609792,)"
             R"("LogicalSectorSize":512,"Path":"p2","UniqueId":"u2"},)"
             R"({"Number":12,"FriendlyName":null,"Size":8004304896,"LogicalSectorSize":4096,)"
             R"("Path":"p12","UniqueId":null}])"),
         0,
         "PhysicalDrive2  SanDisk  Cruzer Blade  16008609792 octets\n"
         "PhysicalDrive12  Support USB  8004304896 octets\n",
         ""},
        {"aucun disque", soutien::reponse_inventaire("[]"), 0, "Aucun disque USB éligible.\n", ""},
        {"disques tous écartés",
         soutien::reponse_inventaire(
             R"([{"Number":1,"Size":0,"LogicalSectorSize":512,"Path":"p"}])"),
         0, "Aucun disque USB éligible.\n", ""},
        {"panne", panne, 1, "",
         "powershell.exe : Get-Disk : Le service de stockage ne répond pas.\n"},
    };
    for (const auto& c : cas) {
        ScenarioPowershell scenario({c.reponse});
        const auto r = lister();
        EXPECT_EQ(r.code, c.code) << c.nom;
        EXPECT_EQ(r.sortie, c.sortie) << c.nom;
        EXPECT_EQ(r.erreur, c.erreur) << c.nom;
        EXPECT_EQ(scenario.scripts_recus(), std::vector<std::string>{"inventaire"}) << c.nom;
    }
}

}  // namespace
