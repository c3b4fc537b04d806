// Lancement de programmes, à travers la sonde des tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "disques/scripts.hpp"
#include "plateforme/plateforme.hpp"
#include "soutien/codage_pourcent.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace {

using namespace velmora;
using plateforme::Commande;

Commande sonde(std::vector<std::string> arguments) {
    Commande c;
    c.programme = depuis_utf8(VELMORA_SONDE);
    for (auto& a : arguments) c.arguments.push_back(ChaineSysteme{std::move(a)});
    return c;
}

plateforme::SortieProgramme executer(const Commande& c) {
    auto r = plateforme::executer_programme(c);
    EXPECT_TRUE(r.ok()) << r.message();
    if (!r || !r->termine) return {};
    return *r->termine;
}

std::vector<std::string> lignes_decodees(const std::string& sortie) {
    std::vector<std::string> lignes;
    std::istringstream flux(sortie);
    std::string ligne;
    while (std::getline(flux, ligne)) lignes.push_back(soutien::decoder_pourcent(ligne));
    return lignes;
}

TEST(ExecuterProgramme, LesArgumentsArriventTelsQuels) {
    const std::vector<std::string> arguments = {
        "simple",
        "",
        "deux mots",
        "guillemet \" au milieu",
        "\"",
        "{accolades} et $variable",
        "C:\\dossier\\",
        "\\\\serveur\\partage",
        "barres avant guillemet \\\\\"",
        "fin\\\\",
        "ligne 1\nligne 2\r\n",
        "\ttabulation",
        "accents é à ’ ü",
        std::string(disques::script_volumes),
    };
    std::vector<std::string> avec_mode = {"echo"};
    avec_mode.insert(avec_mode.end(), arguments.begin(), arguments.end());
    const auto sortie = executer(sonde(avec_mode));
    EXPECT_EQ(sortie.code, 0);
    EXPECT_EQ(lignes_decodees(sortie.sortie), arguments);
}

TEST(ExecuterProgramme, GrandesSortiesSurLesDeuxTubes) {
    // Bien plus que ce que tiennent les tampons des tubes : il faut vider les deux à la fois.
    const std::size_t taille = 6 * 1024 * 1024 + 17;
    const auto sortie = executer(sonde({"volume", std::to_string(taille)}));
    EXPECT_EQ(sortie.code, 0);
    EXPECT_EQ(sortie.sortie, std::string(taille, 'o'));
    EXPECT_EQ(sortie.erreur, std::string(taille, 'e'));
}

TEST(ExecuterProgramme, VariablesAjouteesEtHeritees) {
    plateforme::definir_variable_environnement("VELMORA_ESSAI_HERITEE", depuis_utf8("héritée"));
    plateforme::definir_variable_environnement("VELMORA_ESSAI_REMPLACEE", depuis_utf8("ancienne"));
    struct Cas {
        std::string nom;
        std::string attendu;
    };
    for (const Cas& cas : std::vector<Cas>{{"VELMORA_ESSAI_AJOUTEE", "valeur ’ é \" {x}"},
                                           {"VELMORA_ESSAI_REMPLACEE", "nouvelle"},
                                           {"VELMORA_ESSAI_HERITEE", "héritée"},
                                           {"VELMORA_ESSAI_ABSENTE", ""}}) {
        auto c = sonde({"variable", cas.nom});
        c.environnement = {{"VELMORA_ESSAI_AJOUTEE", depuis_utf8("valeur ’ é \" {x}")},
                           {"VELMORA_ESSAI_REMPLACEE", depuis_utf8("nouvelle")}};
        const auto sortie = executer(c);
        const std::string recu =
            sortie.sortie == "absente" ? "" : soutien::decoder_pourcent(sortie.sortie);
        EXPECT_EQ(recu, cas.attendu) << cas.nom;
        if (cas.nom == "VELMORA_ESSAI_ABSENTE") {
            EXPECT_EQ(sortie.sortie, "absente");
        }
    }
    plateforme::definir_variable_environnement("VELMORA_ESSAI_HERITEE", std::nullopt);
    plateforme::definir_variable_environnement("VELMORA_ESSAI_REMPLACEE", std::nullopt);
}

TEST(ExecuterProgramme, CodesDeSortie) {
    for (const int code : {0, 1, 3, 42, 255}) {
        auto c = sonde({"code", std::to_string(code)});
        EXPECT_EQ(executer(c).code, code);
        // Le drapeau des lancements sans fenêtre (PowerShell de l'élévation, du sélecteur).
        c.drapeaux = plateforme::creer_sans_fenetre;
        EXPECT_EQ(executer(c).code, code);
    }
}

TEST(ExecuterProgramme, EntreeVideEtFermee) {
    EXPECT_EQ(executer(sonde({"entree"})).sortie, "0");
}

TEST(ExecuterProgramme, ProgrammeAbsent) {
    soutien::DossierTemporaire dossier;
    const auto u8 = (dossier / "absent.exe").u8string();
    Commande c;
    c.programme = ChaineSysteme{std::string(u8.begin(), u8.end())};
    const auto r = plateforme::executer_programme(c);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()));
}

TEST(ExecuterProgramme, DelaiDepasse) {
    const auto r =
        plateforme::executer_programme(sonde({"dormir", "60000"}), std::chrono::milliseconds(300));
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_FALSE(r->termine.has_value());
}

TEST(ExecuterProgramme, FiniAvantLeDelai) {
    const auto r =
        plateforme::executer_programme(sonde({"code", "5"}), std::chrono::milliseconds(60000));
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_TRUE(r->termine.has_value());
    EXPECT_EQ(r->termine->code, 5);
}

TEST(Processus, TermineArreteEtAttendu) {
    auto p = plateforme::demarrer_programme(sonde({"dormir", "60000"}));
    ASSERT_TRUE(p.ok()) << p.message();
    auto fini = p->est_termine();
    ASSERT_TRUE(fini.ok()) << fini.message();
    EXPECT_FALSE(*fini);
    ASSERT_TRUE(p->terminer().ok());
    auto code = p->attendre();
    ASSERT_TRUE(code.ok()) << code.message();
    EXPECT_NE(*code, 0);
    fini = p->est_termine();
    ASSERT_TRUE(fini.ok());
    EXPECT_TRUE(*fini);
}

TEST(Processus, FinNormaleEtArretApresLaFin) {
    auto p = plateforme::demarrer_programme(sonde({"code", "3"}));
    ASSERT_TRUE(p.ok()) << p.message();
    auto code = p->attendre();
    ASSERT_TRUE(code.ok()) << code.message();
    EXPECT_EQ(*code, 3);
    EXPECT_TRUE(p->terminer().ok());
    EXPECT_EQ(*p->attendre(), 3);
}

TEST(Processus, ProgrammeAbsent) {
    soutien::DossierTemporaire dossier;
    const auto u8 = (dossier / "absent.exe").u8string();
    Commande c;
    c.programme = ChaineSysteme{std::string(u8.begin(), u8.end())};
    const auto p = plateforme::demarrer_programme(c);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.message(), plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()));
}

TEST(Chemins, ExecutableEnCours) {
    const auto chemin = plateforme::chemin_executable();
    ASSERT_TRUE(chemin.ok()) << chemin.message();
    const auto p =
        std::filesystem::path(std::u8string(chemin->octets.begin(), chemin->octets.end()));
    EXPECT_TRUE(std::filesystem::is_regular_file(p));
    EXPECT_EQ(p.stem(), "tests_disques");
}

TEST(Chemins, PowershellGardeSonNom) {
    const auto chemin = plateforme::chemin_powershell();
    ASSERT_TRUE(chemin.ok()) << chemin.message();
    const std::string& c = chemin->octets;
    ASSERT_GE(c.size(), 14u);
    EXPECT_EQ(c.substr(c.size() - 14), "powershell.exe");
}

}  // namespace
