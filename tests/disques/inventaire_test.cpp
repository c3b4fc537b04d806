// L'inventaire des disques USB, de bout en bout à travers le faux powershell.exe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disques/disques.hpp"
#include "disques/windows/powershell.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/environnement_piege.hpp"
#include "soutien/programmes.hpp"
#include "soutien/scenario_powershell.hpp"

namespace {

using namespace velmora;
using disques::Disque;
using soutien::Reponse;
using soutien::ScenarioPowershell;

Reponse echec_powershell(int code, std::string erreur, std::string sortie = "") {
    Reponse r;
    r.script = "inventaire";
    r.code = code;
    r.erreur = std::move(erreur);
    r.sortie = std::move(sortie);
    return r;
}

struct Cas {
    std::string nom;
    Reponse reponse;
    std::vector<Disque> disques;  // attendus quand `message` est vide
    std::string message;
};

const std::string ligne_complete =
    R"({"Number":2,"FriendlyName":"SanDisk Cruzer","Size":16008609792,"LogicalSectorSize":512,)"
    R"("Path":"\\\\?\\usbstor#disk&ven_sandisk#4c53#{53f56307}","UniqueId":"4C530001"})";
const Disque disque_complet{"PhysicalDrive2", "SanDisk Cruzer", 16008609792, 512,
                            "\\\\?\\usbstor#disk&ven_sandisk#4c53#{53f56307}:4C530001"};

// Le message du lecteur JSON pour ce texte, qui doit être refusé.
std::string message_json(const std::string& texte) {
    const auto r = disques::lire_entrees(texte);
    return r.ok() ? "(refus attendu)" : r.message();
}

std::string ligne(int numero, const std::string& reste) {
    return R"({"Number":)" + std::to_string(numero) + "," + reste + "}";
}

TEST(Inventaire, TableauDesCas) {
    soutien::EnvironnementPiege piege;
    const std::string base = R"("Size":1000,"LogicalSectorSize":512,"Path":"p")";
    const std::vector<Cas> cas = {
        {"vide", soutien::reponse_inventaire("[]"), {}, ""},
        {"une ligne complète",
         soutien::reponse_inventaire("[" + ligne_complete + "]"),
         {disque_complet},
         ""},
        {"nom nul, vide, absent",
         soutien::reponse_inventaire("[" + ligne(1, R"("FriendlyName":null,)" + base) + "," +
                                     ligne(2, R"("FriendlyName":"",)" + base) + "," +
                                     ligne(3, base) + "]"),
         {{"PhysicalDrive1", "Support USB", 1000, 512, "p:"},
          {"PhysicalDrive2", "", 1000, 512, "p:"},
          {"PhysicalDrive3", "Support USB", 1000, 512, "p:"}},
         ""},
        {"identifiant unique nul ou absent",
         soutien::reponse_inventaire("[" + ligne(4, base + R"(,"UniqueId":null)") + "," +
                                     ligne(5, base + R"(,"UniqueId":" x ")") + "]"),
         {{"PhysicalDrive4", "Support USB", 1000, 512, "p:"},
          {"PhysicalDrive5", "Support USB", 1000, 512, "p: x "}},
         ""},
        {"lignes écartées, ordre gardé",
         soutien::reponse_inventaire(
             "[" + ligne(9, base) + "," +
             ligne(1, R"("Size":1000,"LogicalSectorSize":512,"Path":null)") + "," +
             ligne(2, R"("Size":1000,"LogicalSectorSize":512,"Path":"")") + "," +
             ligne(3, R"("Size":1000,"LogicalSectorSize":512)") + "," +
             ligne(4, R"("Size":0,"LogicalSectorSize":512,"Path":"p")") + "," +
             ligne(7, R"("Size":5,"LogicalSectorSize":4096,"Path":"q")") + "]"),
         {{"PhysicalDrive9", "Support USB", 1000, 512, "p:"},
          {"PhysicalDrive7", "Support USB", 5, 4096, "q:"}},
         ""},
        {"numéros 0 et 12, clé de plus",
         soutien::reponse_inventaire("[" + ligne(0, base) + "," +
                                     ligne(12, base + R"(,"BusType":"USB","Autre":[1,{}])") + "]"),
         {{"PhysicalDrive0", "Support USB", 1000, 512, "p:"},
          {"PhysicalDrive12", "Support USB", 1000, 512, "p:"}},
         ""},
        {"code 1 sans erreur", echec_powershell(1, ""), {}, "powershell.exe : "},
        {"code 1, erreur rognée, sortie ignorée",
         echec_powershell(1, " \r\nGet-Disk : Accès refusé.\r\n\t\xC2\xA0", "[]"),
         {},
         "powershell.exe : Get-Disk : Accès refusé."},
        {"erreur non UTF-8",
         echec_powershell(3,
                          "a\xFF"
                          "b"),
         {},
         "powershell.exe : a\xEF\xBF\xBD"
         "b"},
        {"sortie vide",
         soutien::reponse_inventaire(""),
         {},
         "EOF while parsing a value at line 1 column 0"},
        {"objet seul",
         soutien::reponse_inventaire(ligne_complete),
         {},
         "invalid type: map, expected a sequence at line 1 column 1"},
        {"null", soutien::reponse_inventaire("null"), {}, message_json("null")},
        {"JSON invalide",
         soutien::reponse_inventaire("[{\"Number\":"),
         {},
         message_json("[{\"Number\":")},
        {"taille absente",
         soutien::reponse_inventaire(R"([{"Number":1,"LogicalSectorSize":512}])"),
         {},
         message_json(R"([{"Number":1,"LogicalSectorSize":512}])")},
    };
    for (const auto& c : cas) {
        ScenarioPowershell scenario({c.reponse});
        const auto r = disques::lister_disques();
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << c.nom << " : " << r.message();
            EXPECT_EQ(*r, c.disques) << c.nom;
        } else {
            ASSERT_FALSE(r.ok()) << c.nom;
            EXPECT_EQ(r.message(), c.message) << c.nom;
        }
        // Exactement les quatre arguments et le script, aucune variable ajoutée.
        const auto journal = scenario.journal();
        ASSERT_EQ(journal.size(), 1u) << c.nom;
        EXPECT_EQ(journal[0].script, "inventaire") << c.nom;
        EXPECT_TRUE(journal[0].arguments_conformes) << c.nom;
        EXPECT_TRUE(journal[0].variables.empty()) << c.nom;
        EXPECT_TRUE(soutien::lance_depuis_le_systeme(journal[0])) << c.nom;
        EXPECT_TRUE(soutien::temoins_transmis(journal[0])) << c.nom;
    }
}

TEST(Inventaire, GrandeSortie) {
    std::string json = "[";
    std::size_t n = 0;
    while (json.size() < 2 * 1024 * 1024) {
        if (n > 0) json += ",";
        json += ligne(static_cast<int>(n),
                      R"("FriendlyName":"Clé USB de démonstration numéro )" + std::to_string(n) +
                          R"(","Size":8004304896,"LogicalSectorSize":512,"Path":"\\\\?\\usbstor#)" +
                          std::to_string(n) + R"(","UniqueId":"ID)" + std::to_string(n) + "\"");
        ++n;
    }
    json += "]";
    ScenarioPowershell scenario({soutien::reponse_inventaire(json)});
    const auto r = disques::lister_disques();
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_EQ(r->size(), n);
    EXPECT_EQ(r->back().identifiant, "PhysicalDrive" + std::to_string(n - 1));
    EXPECT_EQ(r->back().empreinte,
              "\\\\?\\usbstor#" + std::to_string(n - 1) + ":ID" + std::to_string(n - 1));
}

TEST(Inventaire, PowershellAbsent) {
    soutien::DossierTemporaire dossier;
    const auto u8 = (dossier / "powershell.exe").u8string();
    disques::ReglagesInventaire reglages;
    reglages.programme = ChaineSysteme{std::string(u8.begin(), u8.end())};
    const auto r = disques::lister_disques(reglages);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "powershell.exe est indisponible (" +
                               plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()) +
                               ").");
}

TEST(Inventaire, DelaiDepasse) {
    auto lent = soutien::reponse_inventaire("[]");
    lent.delai = std::chrono::milliseconds(60000);
    ScenarioPowershell scenario({lent});
    disques::ReglagesInventaire reglages;
    reglages.delai = std::chrono::seconds(2);
    const auto r = disques::lister_disques(reglages);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "powershell.exe n’a pas répondu dans le délai de 2 secondes.");
}

TEST(Inventaire, DeuxInventairesSuccessifsSuiventLeScenario) {
    ScenarioPowershell scenario({soutien::reponse_inventaire("[" + ligne_complete + "]"),
                                 soutien::reponse_inventaire("[]")});
    const auto premier = disques::lister_disques();
    const auto second = disques::lister_disques();
    ASSERT_TRUE(premier.ok()) << premier.message();
    ASSERT_TRUE(second.ok()) << second.message();
    EXPECT_EQ(*premier, std::vector<Disque>{disque_complet});
    EXPECT_TRUE(second->empty());
}

}  // namespace
