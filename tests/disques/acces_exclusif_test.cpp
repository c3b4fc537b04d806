// Volumes, contrôles d'identité et disque brut : faux powershell.exe et faux périphériques.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "disques/disques.hpp"
#include "disques/windows/powershell.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/environnement_piege.hpp"
#include "soutien/faux_peripheriques.hpp"
#include "soutien/programmes.hpp"
#include "soutien/scenario_powershell.hpp"

namespace {

using namespace velmora;
using disques::Disque;
using soutien::FauxAcces;
using soutien::Reponse;
using soutien::ScenarioPowershell;
using Journal = std::vector<std::string>;

// Les disques et les volumes vus par le faux powershell.exe.
disques::SourcePowershell powershell;

const Disque cle{"PhysicalDrive3", "Flash Disk", 16008609792, 512, "usbstor#ven_flash#7:A1B2"};
const std::string ligne_cle =
    R"({"Number":3,"FriendlyName":"Flash Disk","Size":16008609792,"LogicalSectorSize":512,)"
    R"("Path":"usbstor#ven_flash#7","UniqueId":"A1B2"})";
// La même clé rebranchée avec un autre identifiant unique.
const std::string ligne_autre =
    R"({"Number":3,"FriendlyName":"Flash Disk","Size":16008609792,"LogicalSectorSize":512,)"
    R"("Path":"usbstor#ven_flash#7","UniqueId":"FFFF"})";

const std::string guid = "\\\\?\\Volume{0123abcd-4567-89ef-ABCD-0123456789ef}\\";
const std::string guid_sans_barre = guid.substr(0, guid.size() - 1);
const std::string lecteur_e = "\\\\.\\E:";
const std::string lecteur_f = "\\\\.\\F:";
const std::string disque_brut = "\\\\.\\PhysicalDrive3";

Reponse presente() {
    return soutien::reponse_inventaire("[" + ligne_cle + "]");
}
Reponse changee() {
    return soutien::reponse_inventaire("[" + ligne_autre + "]");
}

// Le tableau JSON des chemins, barres obliques inverses échappées.
Reponse volumes(const std::vector<std::string>& chemins) {
    std::string json = "[";
    for (const auto& c : chemins) {
        if (json.size() > 1) json += ",";
        json += "\"";
        for (const char ch : c) json += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        json += "\"";
    }
    return soutien::reponse_volumes(json + "]");
}

Journal prise(const std::string& chemin) {
    return {"ouvrir_volume " + chemin, "verrouiller " + chemin, "demonter " + chemin};
}

Journal suite(std::initializer_list<Journal> morceaux) {
    Journal tout;
    for (const auto& m : morceaux) tout.insert(tout.end(), m.begin(), m.end());
    return tout;
}

// Le verrou demandé `essais` fois, avec l'attente entre deux demandes.
Journal essais_de_verrou(const std::string& chemin, std::size_t essais) {
    Journal j{"verrouiller " + chemin};
    for (std::size_t i = 1; i < essais; ++i) {
        j.push_back("patienter 250");
        j.push_back("verrouiller " + chemin);
    }
    return j;
}

TEST(AccesExclusif, SansVolumeLeDisqueBrutEstOuvert) {
    soutien::EnvironnementPiege piege;
    soutien::DossierTemporaire dossier;
    { std::ofstream(dossier / "cle.img", std::ios::binary) << std::string(4096, '\0'); }
    ScenarioPowershell scenario({presente(), volumes({}), presente(), presente()});
    FauxAcces acces;
    acces.utiliser_fichier(dossier / "cle.img");
    {
        auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_TRUE(r.ok()) << r.message();
        EXPECT_TRUE(r->volumes.empty());
        ASSERT_NE(r->disque_physique, nullptr);
        const std::string octets = "VELMORA";
        ASSERT_TRUE(r->disque_physique->positionner(512).ok());
        ASSERT_TRUE(plateforme::ecrire_tout(
                        *r->disque_physique,
                        {reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()})
                        .ok());
        EXPECT_EQ(acces.journal(), Journal{"ouvrir_disque " + disque_brut});
    }
    EXPECT_EQ(acces.journal(),
              (Journal{"ouvrir_disque " + disque_brut, "fermer_disque " + disque_brut}));
    std::ifstream f(dossier / "cle.img", std::ios::binary);
    std::string contenu((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(contenu.substr(512, 7), "VELMORA");

    const auto appels = scenario.journal();
    ASSERT_EQ(scenario.scripts_recus(),
              (Journal{"inventaire", "volumes", "inventaire", "inventaire"}));
    EXPECT_EQ(appels[1].variables, (std::map<std::string, std::string>{{"VELMORA_NUMERO", "3"}}));
    for (const std::size_t i : {0u, 2u, 3u}) EXPECT_TRUE(appels[i].variables.empty());
    for (const auto& a : appels) EXPECT_TRUE(a.arguments_conformes);
    for (const auto& a : appels) EXPECT_TRUE(soutien::lance_depuis_le_systeme(a));
    for (const auto& a : appels) EXPECT_TRUE(soutien::temoins_transmis(a));
}

TEST(AccesExclusif, VolumesPrisDansLOrdreEtGardes) {
    ScenarioPowershell scenario({presente(), volumes({guid, lecteur_e}), presente(), presente()});
    FauxAcces acces;
    auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->volumes.size(), 2u);
    const Journal ouverts =
        suite({prise(guid_sans_barre), prise(lecteur_e), {"ouvrir_disque " + disque_brut}});
    EXPECT_EQ(acces.journal(), ouverts);
    EXPECT_EQ(acces.ouvertes(), 3u);
    // Le disque brut d'abord, puis les volumes dans l'ordre de la liste.
    r->fermer();
    EXPECT_EQ(acces.journal(),
              suite({ouverts,
                     {"fermer_disque " + disque_brut, "fermer_volume " + guid_sans_barre,
                      "fermer_volume " + lecteur_e}}));
    EXPECT_EQ(acces.ouvertes(), 0u);
}

// Un chemin GUID avec `n` signes entre les accolades (36 dans la forme acceptée).
std::string guid_de(std::size_t n) {
    return "\\\\?\\Volume{" + std::string(n, 'a') + "}\\";
}

TEST(AccesExclusif, CheminsDeVolumeRefuses) {
    const std::vector<std::string> refuses = {
        "\\\\.\\e:",      // lettre minuscule
        "\\\\.\\E:\\",    // barre finale après la lettre
        guid_de(35),      // 48 octets
        guid_de(37),      // 50 octets
        guid_sans_barre,  // sans la barre finale
        "\\\\?\\volume{0123abcd-4567-89ef-ABCD-0123456789ef}\\",
        "\\\\?\\Volume{0123abcd-4567-89ef-ABCD-0123456789eg}\\",
        "\\\\.\\PhysicalDrive3",
        "C:\\Dossier",
        "",
    };
    ASSERT_EQ(guid_de(35).size(), 48u);
    ASSERT_EQ(guid_de(37).size(), 50u);
    for (const auto& chemin : refuses) {
        EXPECT_FALSE(disques::est_chemin_volume(chemin)) << chemin;
        // De bout en bout : le volume déjà pris est refermé, rien d'autre n'est ouvert.
        ScenarioPowershell scenario({presente(), volumes({lecteur_f, chemin})});
        FauxAcces acces;
        const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_FALSE(r.ok()) << chemin;
        EXPECT_EQ(r.message(), "Identifiant de volume Windows invalide.") << chemin;
        EXPECT_EQ(acces.journal(), suite({prise(lecteur_f), {"fermer_volume " + lecteur_f}}))
            << chemin;
        EXPECT_EQ(scenario.scripts_recus(), (Journal{"inventaire", "volumes"}));
    }
    for (const auto& chemin :
         {guid, std::string("\\\\?\\Volume{ABCDEF01-2345-6789-abcd-ef0123456789}\\"), guid_de(36),
          std::string("\\\\.\\A:"), std::string("\\\\.\\Z:")}) {
        EXPECT_TRUE(disques::est_chemin_volume(chemin)) << chemin;
    }
}

TEST(AccesExclusif, PanneDUnePriseFermeCeQuiEtaitOuvert) {
    struct Cas {
        std::string operation;
        std::string chemin;
        Journal attendu;
    };
    const std::string message = "Le processus ne peut pas accéder au fichier. (os error 32)";
    // Un verrou refusé est redemandé 20 fois, toutes les 250 ms : 5 s en tout.
    const std::vector<Cas> cas = {
        {"ouvrir_volume", lecteur_f,
         suite({prise(guid_sans_barre),
                {"ouvrir_volume " + lecteur_f},
                {"fermer_volume " + guid_sans_barre}})},
        {"verrouiller", lecteur_f,
         suite({prise(guid_sans_barre),
                {"ouvrir_volume " + lecteur_f},
                essais_de_verrou(lecteur_f, 21),
                {"fermer_volume " + lecteur_f, "fermer_volume " + guid_sans_barre}})},
        {"demonter", lecteur_f,
         suite({prise(guid_sans_barre),
                prise(lecteur_f),
                {"fermer_volume " + lecteur_f, "fermer_volume " + guid_sans_barre}})},
        {"verrouiller", guid_sans_barre,
         suite({{"ouvrir_volume " + guid_sans_barre},
                essais_de_verrou(guid_sans_barre, 21),
                {"fermer_volume " + guid_sans_barre}})},
    };
    for (const auto& c : cas) {
        ScenarioPowershell scenario({presente(), volumes({guid, lecteur_f})});
        FauxAcces acces;
        acces.faire_echouer(c.operation, c.chemin, message);
        const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_FALSE(r.ok()) << c.operation;
        // Le conseil de fermer ce qui utilise la clé suit le texte du système, pour le verrou
        // seulement.
        EXPECT_EQ(r.message(),
                  c.operation == "verrouiller"
                      ? message +
                            " Ferme les fenêtres et les programmes qui utilisent la clé, "
                            "puis recommence."
                      : message);
        EXPECT_EQ(acces.journal(), c.attendu) << c.operation << " " << c.chemin;
        EXPECT_EQ(acces.ouvertes(), 0u);
    }
}

// Un volume ou le disque brut qu'un autre programme tient sans le partager : le conseil suit
// le texte du système ; un autre refus reste tel quel.
TEST(AccesExclusif, OuvertureRefuseeParUnAutreProgramme) {
    struct Cas {
        std::string operation, chemin;
        std::uint32_t code;
        bool conseil;
    };
    const std::vector<Cas> cas = {
        {"ouvrir_volume", lecteur_e, plateforme::code_partage_refuse(), true},
        {"ouvrir_disque", disque_brut, plateforme::code_partage_refuse(), true},
        {"ouvrir_volume", lecteur_e, plateforme::code_fichier_absent(), false},
        {"ouvrir_disque", disque_brut, plateforme::code_fichier_absent(), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.operation + " " + std::to_string(c.code));
        ScenarioPowershell scenario({presente(), volumes({lecteur_e}), presente()});
        FauxAcces acces;
        acces.faire_echouer_systeme(c.operation, c.chemin, c.code);
        const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_FALSE(r.ok());
        const auto texte = plateforme::texte_erreur_systeme(c.code);
        EXPECT_EQ(r.message(), c.conseil ? texte + std::string(disques::conseil_verrou) : texte);
        EXPECT_EQ(acces.ouvertes(), 0u);
    }
}

TEST(AccesExclusif, VerrouAccordeAvantLaFinDeLaPatience) {
    // Refusé `refus` fois, puis accordé ; 21 demandes au plus (5 s en 250 ms).
    struct Cas {
        std::size_t refus;
        bool pris;
    };
    const std::string message = "Accès refusé. (os error 5)";
    for (const auto& c : {Cas{1, true}, Cas{3, true}, Cas{20, true}, Cas{21, false}}) {
        SCOPED_TRACE(c.refus);
        const std::size_t demandes = c.pris ? c.refus + 1 : 21;
        ScenarioPowershell scenario(
            c.pris ? std::vector<Reponse>{presente(), volumes({lecteur_e}), presente(), presente()}
                   : std::vector<Reponse>{presente(), volumes({lecteur_e})});
        FauxAcces acces;
        acces.faire_echouer("verrouiller", lecteur_e, message, c.refus);
        auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        const Journal demandes_verrou = essais_de_verrou(lecteur_e, demandes);
        if (c.pris) {
            ASSERT_TRUE(r.ok()) << r.message();
            EXPECT_EQ(acces.journal(),
                      suite({{"ouvrir_volume " + lecteur_e},
                             demandes_verrou,
                             {"demonter " + lecteur_e, "ouvrir_disque " + disque_brut}}));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.message(), message + std::string(disques::conseil_verrou));
            EXPECT_EQ(acces.journal(), suite({{"ouvrir_volume " + lecteur_e},
                                              demandes_verrou,
                                              {"fermer_volume " + lecteur_e}}));
        }
    }
}

TEST(AccesExclusif, DisqueBrutImpossibleAOuvrir) {
    ScenarioPowershell scenario({presente(), volumes({guid, lecteur_e}), presente()});
    FauxAcces acces;
    acces.faire_echouer("ouvrir_disque", disque_brut, "Accès refusé. (os error 5)");
    const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "Accès refusé. (os error 5)");
    EXPECT_EQ(acces.journal(),
              suite({prise(guid_sans_barre),
                     prise(lecteur_e),
                     {"ouvrir_disque " + disque_brut, "fermer_volume " + guid_sans_barre,
                      "fermer_volume " + lecteur_e}}));
}

TEST(AccesExclusif, CleChangeeEntreLesControles) {
    const std::string message = "La clé sélectionnée a changé. Actualise la liste des disques.";
    // Changée au deuxième contrôle : volumes refermés, disque brut jamais ouvert.
    {
        ScenarioPowershell scenario({presente(), volumes({guid, lecteur_e}), changee()});
        FauxAcces acces;
        const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.message(), message);
        EXPECT_EQ(acces.journal(),
                  suite({prise(guid_sans_barre),
                         prise(lecteur_e),
                         {"fermer_volume " + guid_sans_barre, "fermer_volume " + lecteur_e}}));
    }
    // Changée au troisième : le disque brut est fermé avant les volumes.
    {
        ScenarioPowershell scenario(
            {presente(), volumes({guid, lecteur_e}), presente(), changee()});
        FauxAcces acces;
        const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.message(), message);
        EXPECT_EQ(acces.journal(),
                  suite({prise(guid_sans_barre),
                         prise(lecteur_e),
                         {"ouvrir_disque " + disque_brut, "fermer_disque " + disque_brut,
                          "fermer_volume " + guid_sans_barre, "fermer_volume " + lecteur_e}}));
        EXPECT_EQ(scenario.scripts_recus(),
                  (Journal{"inventaire", "volumes", "inventaire", "inventaire"}));
    }
}

TEST(AccesExclusif, PremierControle) {
    struct Cas {
        std::string nom;
        Reponse inventaire;
        Disque disque;
        std::string message;
    };
    Reponse panne;
    panne.script = "inventaire";
    panne.code = 1;
    panne.erreur = "Get-Disk : service indisponible\r\n";
    Disque sans_numero = cle;
    sans_numero.identifiant = "PhysicalDrive";
    const std::vector<Cas> cas = {
        {"absente", soutien::reponse_inventaire("[]"), cle,
         "La clé sélectionnée a changé. Actualise la liste des disques."},
        {"rebranchée autrement", changee(), cle,
         "La clé sélectionnée a changé. Actualise la liste des disques."},
        {"identifiant inconnu de l'inventaire", presente(), sans_numero,
         "La clé sélectionnée a changé. Actualise la liste des disques."},
        {"secteurs de 4096 octets",
         soutien::reponse_inventaire(
             R"([{"Number":3,"FriendlyName":"Flash Disk","Size":16008609792,)"
             R"("LogicalSectorSize":4096,"Path":"usbstor#ven_flash#7","UniqueId":"A1B2"}])"),
         Disque{cle.identifiant, cle.modele, cle.octets, 4096, cle.empreinte},
         "Cette image nécessite une clé à secteurs logiques de 512 octets."},
        {"inventaire en panne", panne, cle, "powershell.exe : Get-Disk : service indisponible"},
    };
    for (const auto& c : cas) {
        ScenarioPowershell scenario({c.inventaire});
        FauxAcces acces;
        const auto r = disques::ouvrir_cle_exclusive(c.disque, powershell, acces);
        ASSERT_FALSE(r.ok()) << c.nom;
        EXPECT_EQ(r.message(), c.message) << c.nom;
        EXPECT_TRUE(acces.journal().empty()) << c.nom;
        EXPECT_EQ(scenario.scripts_recus(), Journal{"inventaire"}) << c.nom;
    }
}

TEST(AccesExclusif, RecensementDesVolumesEnEchec) {
    Reponse refus;
    refus.script = "volumes";
    refus.code = 1;
    refus.erreur = "Partition système";
    refus.sortie = "[]";
    struct Cas {
        Reponse reponse;
        std::string message;
    };
    auto message_json = [](const std::string& texte) {
        const auto r = disques::lire_chemins_volumes(texte);
        return r.ok() ? std::string("(refus attendu)") : r.message();
    };
    const std::vector<Cas> cas = {
        {refus, "Les volumes de la clé n’ont pas pu être recensés."},
        {soutien::reponse_volumes("[1]"), message_json("[1]")},
        {soutien::reponse_volumes("{}"), message_json("{}")},
        {soutien::reponse_volumes(""), message_json("")},
    };
    for (const auto& c : cas) {
        ScenarioPowershell scenario({presente(), c.reponse});
        FauxAcces acces;
        const auto r = disques::ouvrir_cle_exclusive(cle, powershell, acces);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.message(), c.message);
        EXPECT_TRUE(acces.journal().empty());
    }
}

TEST(AccesExclusif, NumeroDeDisqueLuApresLePremierControle) {
    // Une vérification qui retrouve toujours la clé, comme un inventaire qui la rapporterait.
    struct Cas {
        std::string identifiant;
        std::optional<std::string> numero;  // VELMORA_NUMERO attendu ; rien : refusé
    };
    const std::vector<Cas> cas = {
        {"PhysicalDrive", {}},
        {"PhysicalDrive4294967296", {}},
        {"PhysicalDrive+", {}},
        {"PhysicalDrive-1", {}},
        {"PhysicalDrive 1", {}},
        {"PhysicalDrive1a", {}},
        {"physicaldrive1", {}},
        {"PhysicalDrive0", "0"},
        {"PhysicalDrive+7", "7"},
        {"PhysicalDrive007", "7"},
        {"PhysicalDrive4294967295", "4294967295"},
    };
    for (const auto& c : cas) {
        Disque d = cle;
        d.identifiant = c.identifiant;
        int controles = 0;
        const disques::Verification verifier = [&](const Disque&) {
            ++controles;
            return Succes{};
        };
        ScenarioPowershell scenario({volumes({})});
        FauxAcces acces;
        const auto r = disques::ouvrir_cle_exclusive(d, powershell, acces, verifier);
        if (!c.numero) {
            ASSERT_FALSE(r.ok()) << c.identifiant;
            EXPECT_EQ(r.message(), "Numéro de disque Windows invalide.");
            EXPECT_EQ(controles, 1);
            EXPECT_TRUE(scenario.journal().empty());
            EXPECT_FALSE(disques::lire_numero_disque(c.identifiant).has_value());
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.identifiant << " : " << r.message();
        EXPECT_EQ(controles, 3);
        const auto appels = scenario.journal();
        ASSERT_EQ(appels.size(), 1u);
        EXPECT_EQ(appels[0].variables.at("VELMORA_NUMERO"), *c.numero);
        EXPECT_EQ(acces.journal(), Journal{"ouvrir_disque \\\\.\\PhysicalDrive" + *c.numero});
    }
}

}  // namespace
