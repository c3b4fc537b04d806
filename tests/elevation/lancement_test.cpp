#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "elevation/elevation.hpp"
#include "elevation/windows/powershell.hpp"
#include "elevation/windows/scripts.hpp"
#include "horloge_factice.hpp"
#include "installateur/installateur.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/reseau.hpp"
#include "soutien/deluge.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/environnement_piege.hpp"
#include "soutien/pairs.hpp"
#include "soutien/programmes.hpp"
#include "soutien/scenario_lancement.hpp"

namespace velmora::elevation {
namespace {

using installateur::Evenement;
using installateur::Refuse;
using namespace std::chrono_literals;

const disques::Disque cle = {"PhysicalDrive7", "Clé d’essai", 8000000000, 512, "usb#7:ABC"};
const ChaineSysteme chemin_image = depuis_utf8("C:/Images/Été’26/velmora-amd64.img.gz");

// Le vrai velmora-usb --interne, lancé par le faux powershell.exe, sous le compte du test : le
// pair attendu est le nôtre là où le système le dit (POSIX), tout pair sous Wine.
// La limite reste celle des réglages par défaut quand rien n'est donné.
ReglagesLancement reglages_tests(std::optional<std::chrono::milliseconds> limite = std::nullopt) {
    ReglagesLancement reglages;
    if (limite) reglages.limite = *limite;
    auto& options = reglages.canal;
    if (!soutien::proprietaires_connus()) {
        options.pair = soutien::pair_quelconque();
    } else if (!plateforme::identite_processus_courant()->valeur.ends_with(".exe")) {
        options.pair = soutien::pair_des_tests();
    } else {
        // Windows : l'image de velmora-usb.exe, écrite comme le système l'écrit.
        std::string image = VELMORA_USB;
        for (auto& c : image) c = c == '/' ? '\\' : c;
        options.pair = pair_d_identite({image});
    }
    return reglages;
}

// Ce que la fenêtre reçoit d'une tâche d'installation, jusqu'à la fermeture du canal.
std::vector<Evenement> tache(const ChaineSysteme& chemin, const std::string& confirmation) {
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    std::thread fil(tache_installation_reglee, chemin, cle, confirmation, std::move(emetteur),
                    Lanceur(lancer_par_powershell), reglages_tests());
    fil.join();
    std::vector<Evenement> recus;
    std::optional<Evenement> e;
    EtatPrise etat;
    while ((etat = recepteur.prendre(e)) == EtatPrise::valeur) recus.push_back(*e);
    EXPECT_EQ(etat, EtatPrise::ferme);
    return recus;
}

std::string refus_unique(const std::vector<Evenement>& recus) {
    EXPECT_EQ(recus.size(), 1u);
    if (recus.size() != 1 || !std::holds_alternative<Refuse>(recus[0])) return "(pas un refus)";
    return std::get<Refuse>(recus[0]).message;
}

TEST(Lancement, ScriptDElevationAuCaracterePres) {
    const std::string retrait(12, ' ');
    const std::string attendu = "\n" + retrait + "$ErrorActionPreference = 'Stop'\n" + retrait +
                                "$processus = Start-Process -FilePath $env:VELMORA_EXECUTABLE "
                                "-Verb RunAs -WindowStyle Hidden "
                                "-ArgumentList "
                                "@('--interne', $env:VELMORA_DEMANDE) -PassThru -Wait\n" +
                                retrait + "exit $processus.ExitCode\n" + std::string(8, ' ');
    EXPECT_EQ(script_elevation, attendu);
}

// Le consentement accordé lance un vrai velmora-usb --interne, qui se connecte, prouve son
// nonce et refuse une confirmation fausse.
TEST(Lancement, ConsentementAccordeInstallateurReelQuiRefuse) {
    soutien::EnvironnementPiege piege;
    soutien::ScenarioLancement scenario({{"elevation", "accorde", VELMORA_USB, "", 0},
                                         {"elevation", "accorde", VELMORA_USB, "", 0}});
    for (int essai = 0; essai < 2; ++essai) {
        EXPECT_EQ(refus_unique(tache(chemin_image, "PhysicalDrive8")),
                  installateur::message_identite_invalide);
    }
    const auto journal = scenario.journal();
    ASSERT_EQ(journal.size(), 2u);
    std::vector<std::string> nonces;
    for (const auto& appel : journal) {
        EXPECT_EQ(appel.script, "elevation");
        EXPECT_TRUE(appel.arguments_conformes);
        EXPECT_TRUE(soutien::lance_depuis_le_systeme(appel));
        EXPECT_TRUE(soutien::temoins_transmis(appel));
        EXPECT_EQ(appel.variables.at("VELMORA_EXECUTABLE"),
                  plateforme::chemin_executable()->octets);
        auto demande = installateur::decoder_demande(appel.variables.at("VELMORA_DEMANDE"));
        ASSERT_TRUE(demande) << demande.message();
        EXPECT_EQ(demande->chemin, chemin_image);
        EXPECT_EQ(demande->disque, cle);
        EXPECT_EQ(demande->confirmation, "PhysicalDrive8");
        EXPECT_EQ(texte_adresse(demande->adresse),
                  "127.0.0.1:" + std::to_string(demande->adresse.port));
        EXPECT_NE(demande->adresse.port, 0);
        EXPECT_EQ(demande->nonce.size(), 32u);
        EXPECT_EQ(demande->nonce.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        nonces.push_back(demande->nonce);
    }
    EXPECT_NE(nonces[0], nonces[1]);
}

// La limite ne couvre que l'attente du nonce : ici l'installateur prouvé met plus longtemps
// qu'elle à répondre (son inventaire tarde), et son refus arrive quand même.
TEST(Lancement, LaLimiteNeCompteQueJusquAuNonce) {
    soutien::ScenarioLancement scenario(
        {{"elevation", "accorde", VELMORA_USB, "", 0}, {"inventaire", "", "", "[]", 0, 2500}});
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    const auto fait = lancer_installateur(chemin_image, cle, cle.identifiant, emetteur,
                                          lancer_par_powershell, reglages_tests(1s));
    EXPECT_TRUE(fait) << fait.message();
    std::optional<Evenement> e;
    ASSERT_EQ(recepteur.prendre(e), EtatPrise::valeur);
    EXPECT_EQ(std::get<Refuse>(*e).message, installateur::message_identite_invalide);
    const auto journal = scenario.journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].script, "inventaire");
    EXPECT_TRUE(journal[1].variables.empty());
    // L'inventaire de l'installateur élevé, lui aussi depuis le dossier système.
    for (const auto& appel : journal) EXPECT_TRUE(soutien::lance_depuis_le_systeme(appel));
}

TEST(Lancement, ConsentementRefuse) {
    soutien::ScenarioLancement scenario({{"elevation", "refuse", "", "", 1}});
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(refus_unique(tache(chemin_image, "PhysicalDrive7")), message_droits_refuses);
    // Quelques tours d'attente de 150 ms, pas la limite de 180 secondes.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 60s);
}

TEST(Lancement, InviteSansReponseArreteePassesLaLimite) {
    soutien::ScenarioLancement scenario({{"elevation", "attente", "", "", 0}});
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    const auto fait = lancer_installateur(chemin_image, cle, "PhysicalDrive7", emetteur,
                                          lancer_par_powershell, 3s);
    EXPECT_EQ(fait.message(), message_delai_expire);
    // Le faux powershell.exe est arrêté : ses battements ont cessé.
    const auto avant = scenario.battements();
    EXPECT_GT(avant, 0u);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(scenario.battements(), avant);
}

// Annuler pendant l'invite : PowerShell arrêté, l'écoute et la connexion en attente fermées,
// un seul refus final qui le dit, le tout sans attendre la limite.
TEST(Lancement, AnnuleePendantLAttenteDesDroits) {
    soutien::ScenarioLancement scenario({{"elevation", "attente", "", "", 0}});
    auto reglages = reglages_tests();
    reglages.annulation = std::make_shared<Annulation>();
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    std::thread fil(tache_installation_reglee, chemin_image, cle, cle.identifiant,
                    std::move(emetteur), Lanceur(lancer_par_powershell), reglages);
    for (int i = 0; i < 400 && scenario.battements() == 0; ++i) std::this_thread::sleep_for(25ms);
    ASSERT_GT(scenario.battements(), 0u);
    const auto journal = scenario.journal();
    ASSERT_EQ(journal.size(), 1u);
    auto demande = installateur::decoder_demande(journal[0].variables.at("VELMORA_DEMANDE"));
    ASSERT_TRUE(demande);
    // Un client qui se tait : accepté, en attente de son nonce.
    auto client = plateforme::connecter(demande->adresse, 3s);
    ASSERT_TRUE(client);
    std::this_thread::sleep_for(400ms);

    const auto debut = std::chrono::steady_clock::now();
    reglages.annulation->demander();
    fil.join();
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 1s);
    std::vector<Evenement> recus;
    std::optional<Evenement> e;
    while (recepteur.prendre(e) == EtatPrise::valeur) recus.push_back(*e);
    EXPECT_EQ(refus_unique(recus), message_installation_annulee);
    auto lisible = client->attendre_lisible(2s);
    ASSERT_TRUE(lisible);
    EXPECT_TRUE(*lisible && client->fermee_par_l_autre_bout());
    EXPECT_FALSE(plateforme::connecter(demande->adresse, 3s));
    // Le faux powershell.exe est arrêté : ses battements cessent.
    std::this_thread::sleep_for(200ms);
    const auto avant = scenario.battements();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(scenario.battements(), avant);
}

// Une connexion du bon pair dont le nonce se lit encore arrête le compte du délai : il ne
// reprend qu'une fois la connexion fermée.
TEST(Lancement, LeDelaiNeCourtPasPendantQuUnPairMontreSonNonce) {
    soutien::ScenarioLancement scenario({{"elevation", "attente", "", "", 0}});
    HorlogeFactice horloge;
    // Une minute de l'horloge du canal : quelques centaines de millisecondes de vrai temps.
    auto reglages = reglages_tests(60s);
    reglages.canal.horloge = &horloge;
    reglages.canal.pair = soutien::pair_quelconque();
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    std::optional<Succes> fait;
    std::thread fil([&] {
        fait = lancer_installateur(chemin_image, cle, cle.identifiant, emetteur,
                                   lancer_par_powershell, reglages);
    });
    for (int i = 0; i < 400 && scenario.journal().empty(); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_EQ(scenario.journal().size(), 1u);
    auto demande =
        installateur::decoder_demande(scenario.journal()[0].variables.at("VELMORA_DEMANDE"));
    ASSERT_TRUE(demande);
    // Un pair qui montre son nonce un octet après l'autre, sans le finir : il est fermé deux
    // secondes (de l'horloge du canal) après son acceptation.
    auto lent = plateforme::connecter(demande->adresse, 3s);
    ASSERT_TRUE(lent);
    ASSERT_TRUE(lent->envoyer(demande->nonce.substr(0, 4)));
    fil.join();
    ASSERT_TRUE(fait);
    EXPECT_EQ(fait->message(), message_delai_expire);
    // Sans la pause, la limite passerait au premier tour après 60 s.
    EXPECT_GE(horloge.ecoule(), 61900ms);
}

// Quatre clients d'un autre compte inondent l'écoute pendant l'invite et après : le vrai
// velmora-usb --interne est servi, et son refus est l'événement final montré, pas « Les droits
// administrateur n’ont pas été accordés… » d'un installateur resté dans la file d'attente.
TEST(Lancement, DelugeDeQuatreClientsLeVraiInstallateurEstServi) {
    // Le consentement tarde : le déluge est en place quand l'installateur se connecte.
    soutien::ScenarioLancement scenario({{"elevation", "accorde", VELMORA_USB, "", 0, 1500}});
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    std::thread fil(tache_installation_reglee, chemin_image, cle, "PhysicalDrive8",
                    std::move(emetteur), Lanceur(lancer_par_powershell), reglages_tests());
    for (int i = 0; i < 400 && scenario.journal().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(scenario.journal().size(), 1u);
    auto demande =
        installateur::decoder_demande(scenario.journal()[0].variables.at("VELMORA_DEMANDE"));
    ASSERT_TRUE(demande);
    soutien::Deluge deluge(demande->adresse, 4, 6s, 40000);
    if (!deluge.possible()) {
        fil.join();
        GTEST_SKIP() << "pas de déluge d'autres processus ici (POSIX seulement)";
    }
    fil.join();
    const auto etablies = deluge.attendre();
    long total = 0;
    for (const long n : etablies) total += n;
    std::vector<Evenement> recus;
    std::optional<Evenement> e;
    while (recepteur.prendre(e) == EtatPrise::valeur) recus.push_back(*e);
    EXPECT_EQ(refus_unique(recus), installateur::message_identite_invalide);
    // Un vrai déluge : des milliers de connexions avant que l'installateur soit servi.
    EXPECT_GT(total, 2000) << (deluge.autre_compte() ? "autre compte" : "même compte");
}

TEST(Lancement, LimiteDeCentQuatreVingtsSecondes) {
    EXPECT_EQ(limite_consentement, 180s);
}

// La limite par défaut, sur l'horloge du canal : 180 s tout juste attend encore, le tour
// suivant (180,15 s) arrête PowerShell et finit l'attente.
TEST(Lancement, InviteSansReponseArreteeAuPremierTourApresLaLimiteParDefaut) {
    soutien::ScenarioLancement scenario({{"elevation", "attente", "", "", 0}});
    HorlogeFactice horloge;
    auto reglages = reglages_tests();
    reglages.canal.horloge = &horloge;
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    const auto fait = lancer_installateur(chemin_image, cle, "PhysicalDrive7", emetteur,
                                          lancer_par_powershell, reglages);
    EXPECT_EQ(fait.message(), message_delai_expire);
    EXPECT_EQ(horloge.ecoule(), 180150ms);
    for (const auto d : horloge.sommeils()) EXPECT_EQ(d, 150ms);
}

TEST(Lancement, PowershellAbsent) {
    soutien::ScenarioLancement scenario({});
    soutien::PowershellAbsent absent;
    if (!absent.possible())
        GTEST_SKIP() << "powershell.exe présent : voir le préfixe sans PowerShell";
    EXPECT_EQ(refus_unique(tache(chemin_image, "PhysicalDrive7")),
              "Impossible d’ouvrir la demande de droits administrateur (" +
                  plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()) + ").");
}

TEST(Lancement, CheminQuiNEstPasDuTexteRienNEstLance) {
    soutien::ScenarioLancement scenario({});
    // Une demi-paire de substitution isolée en WTF-8 ; sur POSIX, des octets hors UTF-8.
    EXPECT_EQ(refus_unique(tache(ChaineSysteme{"/images/\xED\xA0\x80.img.gz"}, "PhysicalDrive7")),
              "path contains invalid UTF-8 characters");
    EXPECT_TRUE(scenario.journal().empty());
}

}  // namespace
}  // namespace velmora::elevation
