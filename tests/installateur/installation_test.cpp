// Une installation entière dans le processus du test : un vrai canal servi sur un fil, le
// faux powershell.exe pour les inventaires, de faux volumes et un fichier pour disque brut.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "disques/windows/powershell.hpp"
#include "elevation/canal.hpp"
#include "elevation/elevation.hpp"
#include "image/image.hpp"
#include "installateur/installateur.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/reseau.hpp"
#include "plateforme/volumes.hpp"
#include "soutien/archives.hpp"
#include "soutien/connexions.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/faux_peripheriques.hpp"
#include "soutien/pairs.hpp"
#include "soutien/scenario_powershell.hpp"

namespace velmora::installateur {
namespace {

using namespace std::chrono_literals;

// Les inventaires et les volumes du faux powershell.exe.
disques::SourcePowershell powershell;

const std::vector<std::string> cinq_libelles = {
    "Vérification SHA-256 de l’archive", "Lecture de l’image et de ses partitions",
    "Préparation de la clé USB", "Écriture de l’image", "Relecture et vérification de la clé"};

constexpr std::uint64_t taille_cle = 1 << 20;

disques::Disque cle_type(std::uint64_t octets = taille_cle) {
    return {"PhysicalDrive7", "Clé d’essai", octets, 512, "\\\\?\\usbstor#7:ABC"};
}

std::string inventaire(const disques::Disque& d) {
    return R"([{"Number":7,"FriendlyName":")" + d.modele + R"(","Size":)" +
           std::to_string(d.octets) + R"(,"LogicalSectorSize":)" + std::to_string(d.secteur) +
           R"(,"Path":"\\\\?\\usbstor#7","UniqueId":"ABC"}])";
}

const std::string volumes_cle =
    R"(["\\\\.\\E:","\\\\?\\Volume{0a1b2c3d-0000-1111-2222-333344445555}\\"])";

std::vector<soutien::Reponse> reponses_completes(const disques::Disque& d) {
    const auto inv = soutien::reponse_inventaire(inventaire(d));
    return {inv, inv, soutien::reponse_volumes(volumes_cle), inv, inv};
}

std::uint64_t lire_u64(const std::vector<std::uint8_t>& o, std::size_t pos) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | o[pos + i];
    return v;
}

struct Deroulement {
    Succes installateur;
    std::optional<Succes> fenetre;
    std::vector<Evenement> evenements;
};

// Comment la fenêtre sert le canal : le pair qu'elle admet, et quand elle annule.
struct Fenetre {
    elevation::ControlePair pair;  // vide : ce processus même
    // Vrai pour l'événement relayé après lequel l'utilisateur annule.
    std::function<bool(const Evenement&)> annuler_a;
    // Annulation dès ce délai passé après le début du service.
    std::optional<std::chrono::milliseconds> annuler_apres;
};

// La fenêtre sert le canal sur un fil et un autre recueille ses événements comme le ferait la
// fenêtre ; l'installateur tourne ici, sur le fil du test.
Deroulement installer(Demande demande, plateforme::AccesPeripheriques& acces,
                      const Fenetre& f = {}) {
    auto canal = elevation::ouvrir_canal();
    EXPECT_TRUE(canal) << canal.message();
    demande.adresse = canal->adresse;
    demande.nonce = canal->nonce;
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    auto annulation = std::make_shared<Annulation>();
    std::optional<Succes> fenetre;
    std::thread fil([&, e = std::move(emetteur), ecouteur = std::move(canal->ecouteur)]() mutable {
        elevation::OptionsCanal options;
        // L'installateur est ce processus même : le pair attendu est le nôtre.
        options.pair = f.pair ? f.pair : soutien::pair_des_tests();
        options.annulation = annulation;
        // Sans installateur prouvé en 30 s, la fenêtre abandonne : un test raté ne reste pas
        // bloqué ici.
        const auto debut = std::chrono::steady_clock::now();
        fenetre = elevation::suivre_canal(
            std::move(ecouteur), demande.nonce, e,
            [debut]() -> std::optional<std::string> {
                if (std::chrono::steady_clock::now() - debut < 30s) return std::nullopt;
                return std::string("aucun installateur en 30 s");
            },
            options);
    });
    std::vector<Evenement> evenements;
    std::thread recueil([&, r = std::move(recepteur)]() mutable {
        const auto debut = std::chrono::steady_clock::now();
        std::optional<Evenement> e;
        for (;;) {
            const auto etat = r.prendre(e);
            if (etat == EtatPrise::ferme) return;
            if (f.annuler_apres && std::chrono::steady_clock::now() - debut >= *f.annuler_apres) {
                annulation->demander();
            }
            if (etat == EtatPrise::vide) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            if (f.annuler_a && f.annuler_a(*e)) annulation->demander();
            evenements.push_back(*e);
        }
    });
    auto texte = encoder_demande(demande);
    EXPECT_TRUE(texte) << texte.message();
    Deroulement d{executer_installateur(*texte, powershell, acces), std::nullopt, {}};
    fil.join();
    recueil.join();
    d.fenetre = fenetre;
    d.evenements = std::move(evenements);
    return d;
}

std::vector<std::string> libelles(const std::vector<Evenement>& evenements) {
    std::vector<std::string> vus;
    for (const auto& e : evenements) {
        if (const auto* p = std::get_if<Progression>(&e)) {
            if (vus.empty() || vus.back() != p->libelle) vus.push_back(p->libelle);
        }
    }
    return vus;
}

class Installation : public ::testing::Test {
  protected:
    void SetUp() override {
        archive = soutien::ecrire_archive(dossier.chemin(), soutien::ModeleImage{});
        cle = dossier / "cle.bin";
        std::ofstream(cle, std::ios::binary).close();
        std::filesystem::resize_file(cle, taille_cle);
        acces.utiliser_fichier(cle);
    }
    Demande demande(const disques::Disque& d = cle_type()) const {
        return Demande{archive.systeme(), d, d.identifiant, {}, {}};
    }

    soutien::DossierTemporaire dossier;
    soutien::ArchiveTest archive;
    std::filesystem::path cle;
    soutien::FauxAcces acces;
};

TEST_F(Installation, ReussieDeBoutEnBout) {
    soutien::ScenarioPowershell scenario(reponses_completes(cle_type()));
    const auto d = installer(demande(), acces);
    EXPECT_TRUE(d.installateur) << d.installateur.message();
    ASSERT_TRUE(d.fenetre);
    EXPECT_TRUE(*d.fenetre) << d.fenetre->message();
    EXPECT_EQ(libelles(d.evenements), cinq_libelles);
    ASSERT_FALSE(d.evenements.empty());
    // La taille de l'image vérifiée accompagne les étapes suivantes : la fenêtre en tire les
    // débits ; la vérification, qui ne la connaît pas encore, n'en porte aucune.
    for (const auto& e : d.evenements) {
        const auto* p = std::get_if<Progression>(&e);
        if (!p) continue;
        const bool verification = p->libelle == cinq_libelles[0] || p->libelle == cinq_libelles[1];
        EXPECT_EQ(p->octets == 0, verification) << p->libelle;
    }
    EXPECT_TRUE(std::holds_alternative<Termine>(d.evenements.back()));
    // Au plus une ligne par pourcent entier et par phase.
    EXPECT_LE(d.evenements.size(), 5u * 101u + 1u);

    // L'image est sur la clé, sa GPT étendue à la capacité de la clé.
    const auto ecrit = soutien::lire_fichier(cle);
    ASSERT_EQ(ecrit.size(), taille_cle);
    const auto& image = archive.image;
    EXPECT_TRUE(
        std::equal(image.begin() + 34 * 512, image.end() - 33 * 512, ecrit.begin() + 34 * 512));
    EXPECT_EQ(std::string(ecrit.begin() + 512, ecrit.begin() + 520), "EFI PART");
    EXPECT_EQ(lire_u64(ecrit, 512 + 32), taille_cle / 512 - 1);  // AlternateLBA
    EXPECT_EQ(std::string(ecrit.end() - 512, ecrit.end() - 504), "EFI PART");

    // Disque brut fermé d'abord, puis les volumes dans l'ordre de la liste ; juste avant, le
    // système est invité à relire les partitions, une fois tout écrit et relu.
    const auto j = acces.journal();
    ASSERT_GE(j.size(), 4u);
    EXPECT_EQ(j[j.size() - 4], "actualiser_partitions \\\\.\\PhysicalDrive7");
    EXPECT_EQ(std::count(j.begin(), j.end(), j[j.size() - 4]), 1);
    const auto octets = acces.octets_a_l_actualisation();
    ASSERT_TRUE(octets);
    EXPECT_EQ(*octets, acces.octets());
    EXPECT_GE(octets->lus, image.size());
    EXPECT_EQ(j[j.size() - 3].rfind("fermer_disque ", 0), 0u);
    EXPECT_EQ(j[j.size() - 2], "fermer_volume \\\\.\\E:");
    EXPECT_EQ(j[j.size() - 1].rfind("fermer_volume \\\\?\\Volume{", 0), 0u);
    EXPECT_EQ(acces.ouvertes(), 0u);
    EXPECT_EQ(scenario.journal().size(), 5u);
}

TEST_F(Installation, EchecsAChaqueEtape) {
    const auto image_octets = archive.image.size();
    auto petite = cle_type(image_octets - 512);
    auto plus_un = cle_type();
    plus_un.octets += 1;
    auto en_4096 = cle_type();
    en_4096.secteur = 4096;
    const auto inv = soutien::reponse_inventaire(inventaire(cle_type()));
    const std::string identite(message_identite_invalide);
    struct Cas {
        std::string nom;
        Demande demande;
        std::vector<soutien::Reponse> reponses;
        std::function<void(soutien::FauxAcces&)> preparer;
        std::string message;  // préfixe attendu du refus
        bool suffixe;
        bool disque_touche;
    };
    auto mauvaise = demande();
    mauvaise.confirmation = "PhysicalDrive7 ";
    std::vector<Cas> cas = {
        {"confirmation fausse", mauvaise, {}, {}, identite, false, false},
        {"taille différente d’un octet", demande(plus_un), {inv}, {}, identite, false, false},
        {"clé changée pendant la prise",
         demande(),
         {inv, soutien::reponse_inventaire(inventaire(plus_un))},
         {},
         "La clé sélectionnée a changé. Actualise la liste des disques.",
         false,
         false},
        {"clé trop petite",
         demande(petite),
         {soutien::reponse_inventaire(inventaire(petite))},
         {},
         "L’image exige " + std::to_string(image_octets) + " octets, la clé n’en contient que " +
             std::to_string(image_octets - 512) + ".",
         false,
         false},
        {"clé à secteurs de 4096 octets",
         demande(en_4096),
         {soutien::reponse_inventaire(inventaire(en_4096))},
         {},
         identite,
         false,
         false},
        {"volume qui refuse le verrou",
         demande(),
         {inv, inv, soutien::reponse_volumes(volumes_cle)},
         [](soutien::FauxAcces& a) {
             a.faire_echouer("verrouiller", "\\\\.\\E:", "Accès refusé. (os error 5)");
         },
         "Accès refusé. (os error 5) Ferme les fenêtres et les programmes qui utilisent la clé, "
         "puis recommence.",
         false,
         false},
        {"écriture qui échoue", demande(), reponses_completes(cle_type()),
         [](soutien::FauxAcces& a) { a.utiliser_memoire(16 * 1024); }, "", true, true},
    };
    for (auto& c : cas) {
        SCOPED_TRACE(c.nom);
        soutien::FauxAcces acces_cas;
        acces_cas.utiliser_fichier(cle);
        if (c.preparer) c.preparer(acces_cas);
        soutien::ScenarioPowershell scenario(c.reponses);
        const auto d = installer(c.demande, acces_cas);
        EXPECT_TRUE(d.installateur) << d.installateur.message();
        ASSERT_FALSE(d.evenements.empty());
        const auto* refus = std::get_if<Refuse>(&d.evenements.back());
        ASSERT_NE(refus, nullptr);
        EXPECT_EQ(refus->message.rfind(c.message, 0), 0u) << refus->message;
        EXPECT_EQ(refus->message.ends_with(suffixe_ecriture_partielle), c.suffixe)
            << refus->message;
        if (!c.suffixe) {
            EXPECT_EQ(refus->message, c.message);
        }
        bool disque_ouvert = false;
        bool actualise = false;
        for (const auto& l : acces_cas.journal()) {
            disque_ouvert |= l.rfind("ouvrir_disque", 0) == 0;
            actualise |= l.rfind("actualiser_partitions", 0) == 0;
        }
        EXPECT_EQ(disque_ouvert, c.disque_touche);
        // Les partitions sont relues dès que la clé a été touchée, réussite ou non.
        EXPECT_EQ(actualise, c.disque_touche);
        EXPECT_EQ(acces_cas.ouvertes(), 0u);
        EXPECT_EQ(scenario.journal().size(), c.reponses.size());
    }
}

// Une relecture en échec : la clé, qui portait une ancienne table, n'en porte plus aucune ;
// le nettoyage est écrit avant que le système ne relise les partitions, puis tout est fermé,
// puis le refus part avec le message de l'échec.
TEST_F(Installation, RelectureEnEchecLaisseUneCleSansTable) {
    soutien::ScenarioPowershell scenario(reponses_completes(cle_type()));
    auto memoire = acces.utiliser_memoire(taille_cle);
    std::fill(memoire->begin(), memoire->begin() + 34 * 512, 0xA5);
    std::fill(memoire->end() - 33 * 512, memoire->end(), 0xA5);
    soutien::Pannes pannes;
    pannes.code_lire = 5;
    pannes.lire_a = archive.image.size() / 2;
    acces.utiliser_pannes(pannes);
    const auto d = installer(demande(), acces);
    EXPECT_TRUE(d.installateur) << d.installateur.message();
    ASSERT_FALSE(d.evenements.empty());
    const auto* refus = std::get_if<Refuse>(&d.evenements.back());
    ASSERT_NE(refus, nullptr);
    EXPECT_EQ(refus->message,
              plateforme::texte_erreur_systeme(5) + std::string(suffixe_ecriture_partielle));
    auto zeros = [](auto debut, auto fin) {
        return std::all_of(debut, fin, [](auto o) { return o == 0; });
    };
    EXPECT_TRUE(zeros(memoire->begin(), memoire->begin() + 34 * 512));
    EXPECT_TRUE(zeros(memoire->end() - 33 * 512, memoire->end()));
    const auto j = acces.journal();
    ASSERT_GE(j.size(), 4u);
    EXPECT_EQ(j[j.size() - 4], "actualiser_partitions \\\\.\\PhysicalDrive7");
    EXPECT_EQ(j[j.size() - 3].rfind("fermer_disque ", 0), 0u);
    const auto octets = acces.octets_a_l_actualisation();
    ASSERT_TRUE(octets);
    EXPECT_EQ(octets->ecrits, acces.octets().ecrits) << "rien d'écrit après l'actualisation";
    EXPECT_EQ(acces.ouvertes(), 0u);
}

// Une clé arrachée pendant l'écriture ou la relecture : le refus le dit, suivi du rappel que
// la clé a pu être partiellement écrite ; tout est fermé avant.
TEST_F(Installation, CleRetireeDite) {
    struct Cas {
        const char* nom;
        soutien::Pannes pannes;
        std::string_view message;
    };
    soutien::Pannes ecriture, relecture;
    ecriture.retrait_muet = true;
    ecriture.retrait_a = 3;
    relecture.code_retrait = 5;
    relecture.retrait_en_lecture_a = archive.image.size() / 2;
    for (const Cas& c :
         {Cas{"pendant l'écriture", ecriture, image::message_retiree_ecriture},
          Cas{"pendant la relecture", relecture, image::message_retiree_relecture}}) {
        SCOPED_TRACE(c.nom);
        soutien::ScenarioPowershell scenario(reponses_completes(cle_type()));
        acces.utiliser_memoire(taille_cle);
        acces.utiliser_pannes(c.pannes);
        const auto d = installer(demande(), acces);
        EXPECT_TRUE(d.installateur) << d.installateur.message();
        ASSERT_FALSE(d.evenements.empty());
        const auto* refus = std::get_if<Refuse>(&d.evenements.back());
        ASSERT_NE(refus, nullptr);
        EXPECT_EQ(refus->message, std::string(c.message) + std::string(suffixe_ecriture_partielle));
        EXPECT_EQ(acces.ouvertes(), 0u);
    }
}

TEST_F(Installation, VerrouRefuseTroisFoisPuisAccorde) {
    // Un explorateur ouvert sur la clé, refermé pendant l'attente : l'installation continue.
    soutien::ScenarioPowershell scenario(reponses_completes(cle_type()));
    acces.faire_echouer("verrouiller", "\\\\?\\Volume{0a1b2c3d-0000-1111-2222-333344445555}",
                        "Accès refusé. (os error 5)", 3);
    const auto d = installer(demande(), acces);
    EXPECT_TRUE(d.installateur) << d.installateur.message();
    ASSERT_FALSE(d.evenements.empty());
    EXPECT_TRUE(std::holds_alternative<Termine>(d.evenements.back()));
    EXPECT_EQ(libelles(d.evenements), cinq_libelles);
    const auto j = acces.journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "patienter 250"), 3);
    EXPECT_EQ(acces.ouvertes(), 0u);
}

TEST_F(Installation, ActualisationDesPartitionsRefuseeSansEffet) {
    // La clé est complète et relue : un refus du système n'y change rien.
    soutien::ScenarioPowershell scenario(reponses_completes(cle_type()));
    acces.faire_echouer("actualiser_partitions", "\\\\.\\PhysicalDrive7",
                        "Fonction incorrecte. (os error 1)");
    const auto d = installer(demande(), acces);
    EXPECT_TRUE(d.installateur) << d.installateur.message();
    ASSERT_FALSE(d.evenements.empty());
    EXPECT_TRUE(std::holds_alternative<Termine>(d.evenements.back()));
    const auto j = acces.journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "actualiser_partitions \\\\.\\PhysicalDrive7"), 1);
    EXPECT_EQ(acces.ouvertes(), 0u);
}

// La fenêtre qui lâche après le nonce (elle le lit puis ferme ; elle refuse le pair ;
// l'utilisateur annule) : l'installateur ne prend pas la clé et sort comme après un envoi
// final raté.
TEST_F(Installation, FenetreQuiLacheApresLeNonceRienNEstTouche) {
    struct Cas {
        std::string nom;
        std::function<Deroulement(Demande, soutien::FauxAcces&)> derouler;
        bool message_fenetre;  // l'installateur a vu la fermeture, pas un envoi raté
    };
    const auto lit_le_nonce_et_ferme = [](Demande d, soutien::FauxAcces& a) {
        auto ecouteur = plateforme::ecouter_boucle_locale();
        EXPECT_TRUE(ecouteur);
        d.adresse = *ecouteur->adresse_locale();
        d.nonce = std::string(32, 'n');  // la forme du nonce de la fenêtre
        std::string recu;
        std::thread fenetre([&] {
            for (int i = 0; i < 500; ++i) {
                auto a = ecouteur->accepter();
                if (a && a->has_value()) {
                    // La ligne du nonce seulement, puis fermeture.
                    std::array<std::uint8_t, 1> octet{};
                    while (recu.size() < 33) {
                        auto n = (*a)->lire(octet);
                        if (!n || *n == 0) break;
                        recu.push_back(static_cast<char>(octet[0]));
                    }
                    return;
                }
                std::this_thread::sleep_for(10ms);
            }
        });
        Deroulement r{executer_installateur(*encoder_demande(d), powershell, a), std::nullopt, {}};
        fenetre.join();
        EXPECT_EQ(recu, d.nonce + "\n");
        return r;
    };
    const Cas cas[] = {
        {"lit le nonce et ferme", lit_le_nonce_et_ferme, true},
        {"refuse le pair",
         [](Demande d, soutien::FauxAcces& a) {
             Fenetre f;
             f.pair = [](const plateforme::Connexion&) { return false; };
             f.annuler_apres = 1500ms;  // la fenêtre finit par abandonner
             return installer(d, a, f);
         },
         false},
        {"annule après le nonce",
         [](Demande d, soutien::FauxAcces& a) {
             Fenetre f;
             f.annuler_apres = 300ms;  // l'installateur attend encore l'inventaire
             return installer(d, a, f);
         },
         true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // L'inventaire tarde : la fenêtre a lâché avant que l'installateur en ait fini.
        auto reponses = reponses_completes(cle_type());
        reponses[0].delai = 800ms;
        soutien::ScenarioPowershell scenario(reponses);
        acces = soutien::FauxAcces();
        acces.utiliser_fichier(cle);
        const auto d = c.derouler(demande(), acces);
        EXPECT_FALSE(d.installateur);  // code de sortie 1
        if (c.message_fenetre) {
            EXPECT_EQ(d.installateur.message(), message_fenetre_partie);
            // Seul l'inventaire de la vérification d'identité a eu lieu.
            EXPECT_EQ(scenario.journal().size(), 1u);
        }
        // Aucun accès aux volumes ni au disque ; la clé est restée à zéro.
        EXPECT_TRUE(acces.journal().empty());
        EXPECT_EQ(acces.octets(), soutien::FauxAcces::Octets{});
        const auto contenu = soutien::lire_fichier(cle);
        EXPECT_EQ(std::count(contenu.begin(), contenu.end(), 0), static_cast<long>(taille_cle));
        for (const auto& e : d.evenements) EXPECT_FALSE(std::holds_alternative<Termine>(e));
        if (c.nom == "annule après le nonce") {
            ASSERT_TRUE(d.fenetre);
            EXPECT_EQ(d.fenetre->message(), elevation::message_installation_annulee);
        }
    }
}

// Annulée pendant l'écriture : la fenêtre ferme, l'installateur s'arrête au bloc suivant par
// le chemin d'une écriture en échec, et la fenêtre dit que la clé a pu être écrite en partie.
TEST_F(Installation, AnnuleePendantLEcritureArretAuBlocSuivant) {
    const std::uint64_t seize_mio = 16 << 20;
    soutien::ModeleImage modele;
    modele.lba_secours = seize_mio / 512 - 1;
    archive = soutien::ecrire_archive(dossier.chemin(), modele);
    std::filesystem::resize_file(cle, seize_mio);
    const auto grande = cle_type(seize_mio);
    soutien::ScenarioPowershell scenario(reponses_completes(grande));
    // Une clé lente (100 ms par écriture, près de 2 s pour toute l'image) : la fenêtre voit le
    // premier rapport d'écriture longtemps avant la fin, même sur une machine chargée. Chaque
    // écriture est notée depuis le fil de l'installateur.
    std::mutex verrou;
    std::vector<std::uint64_t> ecritures;
    acces.apres_chaque_ecriture([&](std::uint64_t ecrits) {
        std::this_thread::sleep_for(100ms);
        std::lock_guard v(verrou);
        ecritures.push_back(ecrits);
    });
    std::atomic<std::size_t> ecritures_a_l_annulation{0};
    Fenetre f;
    f.annuler_a = [&](const Evenement& e) {
        const auto* p = std::get_if<Progression>(&e);
        if (p == nullptr || p->libelle != "Écriture de l’image") return false;
        std::lock_guard v(verrou);
        ecritures_a_l_annulation = ecritures.size();
        return true;
    };
    const auto d = installer(demande(grande), acces, f);
    EXPECT_EQ(d.installateur.message(), std::string(image::message_ecriture_arretee) +
                                            std::string(suffixe_ecriture_partielle));
    ASSERT_TRUE(d.fenetre);
    EXPECT_EQ(d.fenetre->message(), std::string(elevation::message_installation_annulee) +
                                        std::string(elevation::suffixe_annulation_ecriture));
    // Le bloc en cours à l'annulation, puis au plus celui que la fermeture a croisé.
    std::lock_guard v(verrou);
    EXPECT_GE(ecritures.size(), 2u);
    EXPECT_LE(ecritures.size(), ecritures_a_l_annulation + 4);
    EXPECT_LT(ecritures.back(), seize_mio);
    // Le disque est refermé par le chemin des échecs d'écriture ; rien n'est relu, et la clé
    // reste sans table de partitions (ni primaire ni de secours).
    EXPECT_EQ(acces.octets().lus, 0u);
    EXPECT_EQ(acces.ouvertes(), 0u);
    const auto contenu = soutien::lire_fichier(cle);
    ASSERT_EQ(contenu.size(), seize_mio);
    EXPECT_EQ(std::count(contenu.begin(), contenu.begin() + 34 * 512, 0), 34 * 512);
    EXPECT_EQ(std::count(contenu.end() - 33 * 512, contenu.end(), 0), 33 * 512);
}

}  // namespace
}  // namespace velmora::installateur
