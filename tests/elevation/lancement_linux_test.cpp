// Le lancement de l'installateur sous Linux : un faux pkexec dans un faux dossier du système
// (accordé, refusé, sans réponse, absent), ou l'installateur directement pour root. Le vrai
// velmora-usb --interne répond ; sa confirmation est fausse, il refuse avant tout disque.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "elevation/elevation.hpp"
#include "elevation/linux/lanceur.hpp"
#include "installateur/installateur.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::elevation {
namespace {

using installateur::Evenement;
using installateur::Refuse;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const disques::Disque cle = {"/dev/sdz", "Clé d’essai", 8000000000, 512, "/sys/devices/x/sdz:A"};

std::vector<std::string> lignes(const fs::path& fichier) {
    std::ifstream f(fichier);
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);) r.push_back(l);
    return r;
}

class LancementLinux : public ::testing::Test {
  protected:
    void faux_pkexec(const std::string& corps) {
        const auto chemin = dossier / "pkexec";
        std::ofstream(chemin) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                     (dossier / "journal").string() + "'\n" + corps + "\n";
        fs::permissions(chemin, fs::perms::owner_all);
    }

    // Le lanceur de Linux et le lancement qu'il sert.
    struct Reglages {
        ReglagesLancement lancement;
        std::vector<ChaineSysteme> dossiers;
        bool administrateur = false;
    };
    Reglages reglages(bool administrateur = false) const {
        Reglages r;
        r.lancement.limite = 3s;
        r.lancement.executable = depuis_utf8(VELMORA_USB_SYSTEME);
        r.dossiers = {ChaineSysteme{""}, ChaineSysteme{"."},
                      ChaineSysteme{dossier.chemin().string()}};
        r.administrateur = administrateur;
        return r;
    }
    static Succes lancer(const Reglages& r, Emetteur<Evenement>& emetteur) {
        return lancer_installateur(depuis_utf8("/nulle/part.img.gz"), cle, "/dev/sdy", emetteur,
                                   lanceur_linux(r.dossiers, r.administrateur), r.lancement);
    }

    // L'échec du lancement, ou l'unique événement relayé.
    std::string issue(const Reglages& r) {
        auto [emetteur, recepteur] = creer_file_messages<Evenement>();
        const auto fait = lancer(r, emetteur);
        if (!fait) return fait.message();
        std::optional<Evenement> e;
        if (recepteur.prendre(e) != EtatPrise::valeur) return "(rien)";
        if (!std::holds_alternative<Refuse>(*e)) return "(pas un refus)";
        return std::get<Refuse>(*e).message;
    }

    soutien::DossierTemporaire dossier;
};

TEST_F(LancementLinux, PkexecAccordeLanceLInstallateurAvecSesArguments) {
    faux_pkexec("exec \"$@\"");
    EXPECT_EQ(issue(reglages()), installateur::message_identite_invalide);
    const auto arguments = lignes(dossier / "journal");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], VELMORA_USB_SYSTEME);
    EXPECT_EQ(arguments[1], "--interne");
    auto demande = installateur::decoder_demande(arguments[2]);
    ASSERT_TRUE(demande) << demande.message();
    EXPECT_EQ(demande->disque, cle);
    EXPECT_EQ(demande->confirmation, "/dev/sdy");
}

TEST_F(LancementLinux, PkexecRefuse) {
    for (const char* code : {"126", "127", "1"}) {
        faux_pkexec(std::string("exit ") + code);
        const auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(issue(reglages()), message_droits_refuses) << code;
        EXPECT_LT(std::chrono::steady_clock::now() - debut, 2s) << code;
    }
}

TEST_F(LancementLinux, PkexecSansReponseArretePasseeLaLimite) {
    faux_pkexec("echo $$ > '" + (dossier / "pid").string() + "'\nexec sleep 600");
    EXPECT_EQ(issue(reglages()), message_delai_expire);
    const auto pid = lignes(dossier / "pid");
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_FALSE(fs::exists("/proc/" + pid[0])) << "pkexec encore là";
}

TEST_F(LancementLinux, PkexecAbsentOuHorsDesDossiersDuSysteme) {
    // Un pkexec du dossier courant ou d'une entrée vide n'est jamais pris.
    const auto courant = fs::current_path();
    fs::current_path(dossier.chemin());
    faux_pkexec("exec \"$@\"");
    auto r = reglages();
    r.dossiers = {ChaineSysteme{""}, ChaineSysteme{"."}, ChaineSysteme{"pkexec"}};
    const auto message = issue(r);
    fs::current_path(courant);
    EXPECT_EQ(message, message_droits_refuses);
    EXPECT_FALSE(fs::exists(dossier / "journal"));
}

TEST_F(LancementLinux, DejaAdministrateurSansPkexec) {
    faux_pkexec("exit 126");
    EXPECT_EQ(issue(reglages(true)), installateur::message_identite_invalide);
    EXPECT_FALSE(fs::exists(dossier / "journal")) << "pkexec appelé";
}

TEST_F(LancementLinux, DejaAdministrateurInstallateurQuiNeDemarrePas) {
    auto r = reglages(true);
    r.lancement.executable = depuis_utf8("/bin/false");
    EXPECT_EQ(issue(r), message_installateur_arrete);
}

// Annuler pendant l'attente : pkexec (l'invite) est arrêté ; l'installateur lancé directement
// pour root ne l'est jamais : c'est lui qui voit la connexion fermée et s'arrête proprement.
TEST_F(LancementLinux, AnnulationArretePkexecJamaisLInstallateur) {
    struct Cas {
        std::string nom;
        bool administrateur;
        bool arrete;
    };
    const Cas cas[] = {{"pkexec attend l’invite", false, true},
                       {"installateur lancé directement", true, false}};
    const auto pid = dossier / "pid";
    const std::string corps = "echo $$ > '" + pid.string() + "'\nexec sleep 3";
    faux_pkexec(corps);
    const auto installateur = dossier / "installateur";
    std::ofstream(installateur) << "#!/bin/sh\n" + corps + "\n";
    fs::permissions(installateur, fs::perms::owner_all);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fs::remove(pid);
        auto r = reglages(c.administrateur);
        r.lancement.limite = 60s;
        if (c.administrateur) r.lancement.executable = depuis_utf8(installateur.string());
        r.lancement.annulation = std::make_shared<Annulation>();
        auto [emetteur, recepteur] = creer_file_messages<Evenement>();
        std::optional<Succes> fait;
        std::thread fil([&] { fait = lancer(r, emetteur); });
        for (int i = 0; i < 200 && lignes(pid).empty(); ++i) std::this_thread::sleep_for(10ms);
        r.lancement.annulation->demander();
        fil.join();
        ASSERT_TRUE(fait);
        EXPECT_EQ(fait->message(), message_installation_annulee);
        const auto lu = lignes(pid);
        ASSERT_EQ(lu.size(), 1u);
        std::this_thread::sleep_for(100ms);
        // Un processus arrêté et recueilli n'a plus d'entrée dans /proc.
        EXPECT_EQ(!fs::exists("/proc/" + lu[0]), c.arrete);
    }
}

}  // namespace
}  // namespace velmora::elevation
