// Lancement de programmes, à travers la sonde des tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "disques/windows/scripts.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"
#include "soutien/codage_pourcent.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/programmes.hpp"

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

TEST(Chemins, PowershellEtSesModulesDansLeDossierSysteme) {
    const auto attendu = soutien::powershell_attendu();
    const auto systeme = plateforme::dossier_systeme();
    ASSERT_TRUE(systeme.ok()) << systeme.message();
    EXPECT_EQ(systeme->octets, attendu.dossier);
    const auto chemin = plateforme::chemin_powershell();
    ASSERT_TRUE(chemin.ok()) << chemin.message();
    EXPECT_EQ(chemin->octets, attendu.programme);
    const auto modules = plateforme::modules_powershell_systeme();
    ASSERT_TRUE(modules.ok()) << modules.message();
    EXPECT_EQ(modules->octets, attendu.modules);
}

std::filesystem::path vers_chemin(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

ChaineSysteme chaine(const std::filesystem::path& p) {
    const auto u8 = p.u8string();
    return ChaineSysteme{std::string(u8.begin(), u8.end())};
}

TEST(ExecuterProgramme, DossierDeTravail) {
    soutien::DossierTemporaire racine;
    // Un crochet : le joker que Start-Process de Windows PowerShell 5.1 lit dans le dossier.
    const auto dossier = racine / "dossier [1] été";
    std::filesystem::create_directories(dossier);
    for (const bool demarre : {false, true}) {
        SCOPED_TRACE(demarre ? "demarrer_programme" : "executer_programme");
        for (const bool change : {false, true}) {
            const auto note = racine / "dossier-note";
            std::filesystem::remove(note);
            auto c = demarre ? sonde({"dossier", chaine(note).octets}) : sonde({"dossier"});
            if (change) c.dossier = chaine(dossier);
            std::string recu;
            if (demarre) {
                auto p = plateforme::demarrer_programme(c);
                ASSERT_TRUE(p.ok()) << p.message();
                ASSERT_EQ(*p->attendre(), 0);
                std::ifstream f(note, std::ios::binary);
                recu.assign(std::istreambuf_iterator<char>(f), {});
            } else {
                recu = executer(c).sortie;
            }
            const auto attendu = change ? dossier : std::filesystem::current_path();
            EXPECT_TRUE(
                std::filesystem::equivalent(vers_chemin(soutien::decoder_pourcent(recu)), attendu))
                << recu;
        }
    }
}

TEST(ExecuterProgramme, DossierDeTravailAbsent) {
    soutien::DossierTemporaire racine;
    auto c = sonde({"code", "0"});
    c.dossier = chaine(racine / "absent");
    EXPECT_FALSE(plateforme::executer_programme(c).ok());
    EXPECT_FALSE(plateforme::demarrer_programme(c).ok());
}

// Un PowerShell qui écrit « [] » et se termine, son petit-enfant gardant la sortie ouverte :
// la capture suit le programme, pas le petit-enfant.
TEST(ExecuterProgramme, PetitEnfantQuiGardeLaSortieOuverte) {
    for (const auto delai : {std::optional<std::chrono::milliseconds>(),
                             std::optional<std::chrono::milliseconds>(std::chrono::seconds(60))}) {
        SCOPED_TRACE(delai ? "avec délai" : "sans délai");
        const auto debut = std::chrono::steady_clock::now();
        const auto r = plateforme::executer_programme(sonde({"petit-enfant", "15000"}), delai);
        ASSERT_TRUE(r.ok()) << r.message();
        ASSERT_TRUE(r->termine.has_value());
        EXPECT_EQ(r->termine->code, 0);
        EXPECT_EQ(r->termine->sortie, "[]");
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(8));
    }
}

// Un programme long lancé par un autre fil ne garde que ses trois flux : ni le tube qu'un
// autre a laissé héritable, ni les tubes d'une capture rapide lancée pendant qu'il tourne.
TEST(ExecuterProgramme, UnProgrammeLongNeGardeQueSesFlux) {
    soutien::TubeHeritable tube;
    ASSERT_TRUE(tube.ouvert());
    std::optional<Resultat<plateforme::Processus>> long_;
    std::thread([&] { long_ = plateforme::demarrer_programme(sonde({"dormir", "8000"})); }).join();
    ASSERT_TRUE(long_ && long_->ok()) << long_->message();
    auto& processus = **long_;

    const auto sortie = executer(sonde({"echo", "rapide"}));
    EXPECT_EQ(sortie.code, 0);
    EXPECT_EQ(sortie.sortie, "rapide\n");
    tube.fermer_ecriture();
    EXPECT_TRUE(tube.fin_vue_dans(std::chrono::seconds(3)));
    auto fini = processus.est_termine();
    ASSERT_TRUE(fini.ok());
    EXPECT_FALSE(*fini) << "le programme long devait encore tourner";
    EXPECT_TRUE(processus.terminer().ok());
    (void)processus.attendre();
}

// Un nom sans chemin ne se prend jamais d'une entrée vide ou relative de PATH, qui désigne
// le dossier courant.
TEST(ExecuterProgramme, PathSansDossierCourant) {
    if (!soutien::programmes_cherches_dans_path()) {
        GTEST_SKIP() << "Windows : les programmes sont lancés par leur chemin complet";
    }
    soutien::DossierTemporaire courant, ailleurs;
    const std::string nom = "velmora-sonde-essai";
    std::filesystem::create_directories(courant / "relatif");
    for (const auto& d : {courant.chemin(), courant / "relatif", ailleurs.chemin()}) {
        std::filesystem::copy_file(VELMORA_SONDE, d / nom);
    }
    const auto path = plateforme::variable_environnement("PATH");
    const auto avant = std::filesystem::current_path();
    std::filesystem::current_path(courant.chemin());
    const std::string vide = chaine(courant / "vide").octets;
    struct Cas {
        std::string path;
        bool trouve;
    };
    for (const Cas& cas :
         std::vector<Cas>{{vide + ":", false},
                          {":" + vide, false},
                          {vide + "::/nulle-part", false},
                          {".", false},
                          {"relatif", false},
                          {"./relatif:" + vide, false},
                          {"", false},
                          {vide + "::" + chaine(ailleurs.chemin()).octets, true}}) {
        SCOPED_TRACE("PATH=" + cas.path);
        plateforme::definir_variable_environnement("PATH", ChaineSysteme{cas.path});
        Commande c;
        c.programme = ChaineSysteme{nom};
        c.arguments = {ChaineSysteme{"code"}, ChaineSysteme{"7"}};
        const auto r = plateforme::executer_programme(c);
        auto p = plateforme::demarrer_programme(c);
        if (cas.trouve) {
            ASSERT_TRUE(r.ok()) << r.message();
            EXPECT_EQ(r->termine->code, 7);
            ASSERT_TRUE(p.ok()) << p.message();
            EXPECT_EQ(*p->attendre(), 7);
        } else {
            const auto absent = plateforme::texte_erreur_systeme(plateforme::code_fichier_absent());
            EXPECT_EQ(r.message(), absent);
            EXPECT_EQ(p.message(), absent);
        }
    }
    plateforme::definir_variable_environnement("PATH", path);
    std::filesystem::current_path(avant);
}

}  // namespace
