#include "elevation/canal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "elevation/elevation.hpp"
#include "horloge_factice.hpp"
#include "installateur/installateur.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/reseau.hpp"
#include "plateforme/table_tcp.hpp"
#include "soutien/connexions.hpp"
#include "soutien/pairs.hpp"

namespace velmora::elevation {
namespace {

using installateur::Evenement;
using installateur::Progression;
using installateur::Refuse;
using installateur::Termine;
using namespace std::chrono_literals;

const std::string progression_1 =
    R"({"Progression":{"libelle":"Écriture de l’image","fraction":0.25}})";
const std::string progression_2 =
    R"({"Progression":{"libelle":"Écriture de l’image","fraction":0.5}})";

std::vector<Evenement> vider(Recepteur<Evenement>& r) {
    std::vector<Evenement> tous;
    std::optional<Evenement> e;
    while (r.prendre(e) == EtatPrise::valeur) tous.push_back(std::move(*e));
    return tous;
}

// Attend que l'autre bout ferme : 0 octet ou une erreur (un RST quand des octets restaient).
// Le délai de 10 s écoulé n'est pas une fermeture.
bool fermee_par_l_autre_bout(plateforme::Connexion& c) {
    if (!c.delai_lecture(10s)) return false;
    std::array<std::uint8_t, 64> tampon{};
    const auto debut = std::chrono::steady_clock::now();
    auto n = c.lire(tampon);
    if (std::chrono::steady_clock::now() - debut >= 9500ms) return false;
    return !n || *n == 0;
}

// Un client qui envoie des morceaux, un par écriture, puis ferme.
void envoyer_morceaux(const AdresseSocket& adresse, const std::vector<std::string>& morceaux) {
    auto c = plateforme::connecter(adresse, 3s);
    ASSERT_TRUE(c) << c.message();
    for (const auto& m : morceaux) {
        if (!c->envoyer(m)) return;  // l'autre bout a pu fermer : c'est ce qu'on teste
    }
}

// Un canal ouvert et servi sur un fil ; la règle d'attente finit dès que `fin` est vrai.
struct Service {
    CanalOuvert canal;
    Recepteur<Evenement> recepteur;
    std::atomic<bool> fin{false};
    std::atomic<int> tours{0};  // passages de la règle d'attente
    std::atomic<bool> fini{false};
    std::optional<Succes> resultat;
    std::thread fil;

    Service(CanalOuvert c, Recepteur<Evenement> r) : canal(std::move(c)), recepteur(std::move(r)) {}

    static std::unique_ptr<Service> demarrer(bool garder_recepteur = true,
                                             elevation::OptionsCanal options = {}) {
        if (!options.pair) options.pair = soutien::pair_quelconque();
        auto ouvert = ouvrir_canal();
        EXPECT_TRUE(ouvert) << ouvert.message();
        auto [emetteur, recepteur] = creer_file_messages<Evenement>();
        auto s = std::unique_ptr<Service>(new Service(std::move(*ouvert), std::move(recepteur)));
        if (!garder_recepteur) {
            auto perdu = std::move(s->recepteur);
        }
        s->fil = std::thread([s = s.get(), e = std::move(emetteur),
                              ecouteur = std::move(s->canal.ecouteur), options]() mutable {
            s->resultat = suivre_canal(
                std::move(ecouteur), s->canal.nonce, e,
                [s] {
                    ++s->tours;
                    return s->fin ? std::optional<std::string>("attente finie") : std::nullopt;
                },
                options);
            s->fini = true;
        });
        return s;
    }
    // Laisse d'abord passer trois tours : les octets déjà envoyés y sont lus.
    Succes finir() {
        const int depart = tours;
        for (int i = 0; i < 400 && !fini && tours < depart + 3; ++i)
            std::this_thread::sleep_for(5ms);
        fin = true;
        fil.join();
        return *resultat;
    }
    std::string nonce() const { return canal.nonce; }
};

// L'autre bout a-t-il fermé ? Sans attendre : rien tant que la connexion reste ouverte.
bool fermee_maintenant(plateforme::Connexion& c) {
    std::array<std::uint8_t, 64> tampon{};
    auto n = c.lire_disponible(tampon);
    return !n || (n->has_value() && **n == 0);
}

TEST(Canal, BornesEtDelaisParDefaut) {
    EXPECT_EQ(delai_nonce, 2000ms);
    EXPECT_EQ(attente_entre_essais, 150ms);
    EXPECT_EQ(taille_tampon_canal, 8192u);
}

TEST(Canal, OuvertureDonneUneAdresseLocaleEtUnNonceNeuf) {
    auto a = ouvrir_canal();
    auto b = ouvrir_canal();
    ASSERT_TRUE(a) << a.message();
    ASSERT_TRUE(b) << b.message();
    EXPECT_EQ(texte_adresse(a->adresse).rfind("127.0.0.1:", 0), 0u);
    EXPECT_NE(a->adresse.port, 0);
    EXPECT_EQ(a->nonce.size(), 32u);
    EXPECT_EQ(a->nonce.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_NE(a->nonce, b->nonce);
}

TEST(Canal, MauvaisNonceFermeLaConnexionPuisLeBonEstServi) {
    auto s = Service::demarrer();
    {
        auto intrus = plateforme::connecter(s->canal.adresse, 3s);
        ASSERT_TRUE(intrus);
        ASSERT_TRUE(intrus->envoyer("faux-nonce\n" + progression_1 + "\n"));
        EXPECT_TRUE(fermee_par_l_autre_bout(*intrus));
    }
    envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n", progression_2 + "\n", "\"Termine\"\n"});
    auto fait = s->finir();
    EXPECT_TRUE(fait) << fait.message();
    auto recus = vider(s->recepteur);
    ASSERT_EQ(recus.size(), 2u);
    EXPECT_EQ(std::get<Progression>(recus[0]).fraction, 0.5f);
    EXPECT_TRUE(std::holds_alternative<Termine>(recus[1]));
}

TEST(Canal, ConnexionMuetteFermeeApresDeuxSecondes) {
    auto s = Service::demarrer();
    auto muette = plateforme::connecter(s->canal.adresse, 3s);
    ASSERT_TRUE(muette);
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_TRUE(fermee_par_l_autre_bout(*muette));
    EXPECT_GE(std::chrono::steady_clock::now() - debut, 1500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 3500ms);
    envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n\"Termine\"\n"});
    EXPECT_TRUE(s->finir());
    EXPECT_EQ(vider(s->recepteur).size(), 1u);
}

// La ligne du nonce, suivie d'un "Termine" : acceptée, ou refusée et la connexion fermée.
TEST(Canal, FormesDeLaLigneDuNonce) {
    struct Cas {
        std::string avant, apres;
        bool acceptee;
    };
    const Cas cas[] = {
        {"", "\n", true},      {"", "\r\n", true},
        {"", " \t \n", true},  {"", "\xE3\x80\x80\n", true},  // U+3000, espace Unicode
        {" ", "\n", false},    {"", "x\n", false},
        {"", "\xFF\n", false},  // pas de l'UTF-8
        {"\n", "\n", false},    // ligne vide d'abord
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.avant + "<nonce>" + c.apres);
        auto s = Service::demarrer();
        {
            auto client = plateforme::connecter(s->canal.adresse, 3s);
            ASSERT_TRUE(client);
            ASSERT_TRUE(client->envoyer(c.avant + s->nonce() + c.apres + "\"Termine\"\n"));
            // Refusée ou servie jusqu'au bout, la connexion est fermée par la fenêtre.
            EXPECT_TRUE(fermee_par_l_autre_bout(*client));
        }
        auto fait = s->finir();
        EXPECT_EQ(fait.ok(), c.acceptee) << fait.message();
        EXPECT_EQ(vider(s->recepteur).size(), c.acceptee ? 1u : 0u);
    }
}

TEST(Canal, NonceEtEvenementsDansUnSeulSegment) {
    auto s = Service::demarrer();
    envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n" + progression_1 + "\n" + progression_2 +
                                        "\n{\"Refuse\":\"Non.\"}\n"});
    auto fait = s->finir();
    EXPECT_TRUE(fait) << fait.message();
    auto recus = vider(s->recepteur);
    ASSERT_EQ(recus.size(), 3u);
    EXPECT_EQ(std::get<Progression>(recus[0]).fraction, 0.25f);
    EXPECT_EQ(std::get<Progression>(recus[0]).libelle, "Écriture de l’image");
    EXPECT_EQ(std::get<Progression>(recus[1]).fraction, 0.5f);
    EXPECT_EQ(std::get<Refuse>(recus[2]).message, "Non.");
}

// Ce qui suit le nonce, et la fin de la boucle qui en résulte.
TEST(Canal, FinsApresLeNonce) {
    const std::string longue(longueur_ligne_max + 10, 'x');
    // Une ligne d'exactement la borne passe encore.
    const std::string refus_limite =
        "{\"Refuse\":\"" + std::string(longueur_ligne_max - 13, 'r') + "\"}";
    struct Cas {
        std::string suite;
        std::optional<std::string> message;  // rien : succès
        std::size_t evenements;
    };
    const Cas cas[] = {
        {"", std::string(message_interrompu), 0},
        {progression_1 + "\n", std::string(message_interrompu), 1},
        {"\"Termine\"", std::nullopt, 1},  // sans LF avant la fin du flux
        {"\"Termine\"\r\n", std::nullopt, 1},
        {"{\"Refuse\":\"Refus de l’installateur.\"}\n", std::nullopt, 1},
        {"\"Termine\"\nce qui suit n'est jamais lu\n", std::nullopt, 1},
        {"\n", "EOF while parsing a value at line 1 column 0", 0},
        {progression_1 + "\n\"Term\xFF\"\n", std::string(plateforme::texte_non_utf8), 1},
        {longue, std::string(message_ligne_trop_longue), 0},
        {refus_limite + "\n", std::nullopt, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.suite.substr(0, 60));
        auto s = Service::demarrer();
        envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n", c.suite});
        s->fil.join();
        ASSERT_TRUE(s->resultat);
        if (c.message) {
            EXPECT_EQ(s->resultat->message(), *c.message);
        } else {
            EXPECT_TRUE(*s->resultat) << s->resultat->message();
        }
        EXPECT_EQ(vider(s->recepteur).size(), c.evenements);
    }
}

TEST(Canal, LigneTropLongueAvantLeNonceFermeSeulementLaConnexion) {
    auto s = Service::demarrer();
    {
        auto intrus = plateforme::connecter(s->canal.adresse, 3s);
        ASSERT_TRUE(intrus);
        (void)intrus->envoyer(std::string(longueur_ligne_max + 10, 'n'));
        EXPECT_TRUE(fermee_par_l_autre_bout(*intrus));
    }
    envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n\"Termine\"\n"});
    EXPECT_TRUE(s->finir());
    EXPECT_EQ(vider(s->recepteur).size(), 1u);
}

TEST(Canal, AucuneSecondeConnexionApresLeNonce) {
    auto s = Service::demarrer();
    auto installateur = plateforme::connecter(s->canal.adresse, 3s);
    ASSERT_TRUE(installateur);
    ASSERT_TRUE(installateur->envoyer(s->nonce() + "\n" + progression_1 + "\n"));
    std::this_thread::sleep_for(400ms);  // le nonce est accepté
    envoyer_morceaux(s->canal.adresse,
                     {s->nonce() + "\n{\"Refuse\":\"intrus\"}\n", "\"Termine\"\n"});
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(installateur->envoyer(progression_2 + "\n\"Termine\"\n"));
    s->fil.join();
    EXPECT_TRUE(*s->resultat) << s->resultat->message();
    auto recus = vider(s->recepteur);
    ASSERT_EQ(recus.size(), 3u);
    EXPECT_EQ(std::get<Progression>(recus[1]).fraction, 0.5f);
    EXPECT_TRUE(std::holds_alternative<Termine>(recus[2]));
}

TEST(Canal, LaRegleDAttenteFinitLAttente) {
    auto ouvert = ouvrir_canal();
    ASSERT_TRUE(ouvert);
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    int appels = 0;
    elevation::OptionsCanal options;
    options.pair = soutien::pair_quelconque();
    auto fait = suivre_canal(
        std::move(ouvert->ecouteur), ouvert->nonce, emetteur,
        [&] { return ++appels == 3 ? std::optional<std::string>("Trop tard.") : std::nullopt; },
        options);
    EXPECT_EQ(fait.message(), "Trop tard.");
    EXPECT_EQ(appels, 3);
    // L'écoute est fermée au retour : plus personne ne peut s'y connecter.
    EXPECT_FALSE(plateforme::connecter(ouvert->adresse, 3s));
}

// Le côté fenêtre ferme la connexion muette au premier tour passé deux secondes après son
// acceptation, sur sa propre horloge ; chaque tour dort 150 ms.
TEST(Canal, MuetteFermeeDeuxSecondesApresSonAcceptationSurLHorlogeDuCanal) {
    auto ouvert = ouvrir_canal();
    ASSERT_TRUE(ouvert);
    auto muette = plateforme::connecter(ouvert->adresse, 3s);
    ASSERT_TRUE(muette);
    HorlogeFactice horloge;
    elevation::OptionsCanal options;
    // Tout pair passe : sous Wine, une connexion jamais servie n'a pas de propriétaire connu.
    options.pair = soutien::pair_quelconque();
    options.horloge = &horloge;
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    std::optional<std::chrono::milliseconds> fermee_a;
    auto fait = suivre_canal(
        std::move(ouvert->ecouteur), ouvert->nonce, emetteur,
        [&]() -> std::optional<std::string> {
            if (fermee_maintenant(*muette)) {
                fermee_a = horloge.ecoule();
                return "fermée";
            }
            if (horloge.ecoule() > 60s) return "jamais fermée";
            return std::nullopt;
        },
        options);
    EXPECT_EQ(fait.message(), "fermée");
    ASSERT_TRUE(fermee_a);
    // Acceptée au premier tour (temps 0) : fermée au tour de 2,1 s ; Wine peut montrer la
    // fermeture un tour ou deux plus tard.
    EXPECT_GE(*fermee_a, 2000ms);
    EXPECT_LE(*fermee_a, 2400ms);
    for (const auto d : horloge.sommeils()) EXPECT_EQ(d, 150ms);
}

// Des connexions ouvertes avant l'installateur, muettes, lentes ou en nombre : la règle
// d'attente passe toujours à chaque tour, et le vrai installateur est servi aussitôt.
TEST(Canal, DelugesAvantLInstallateurNeLeRetardentPas) {
    struct Cas {
        std::string nom;
        int muettes;
        bool lente;
    };
    const Cas cas[] = {{"une muette", 1, false},
                       {"une lente", 0, true},
                       {"cinquante muettes", 50, false},
                       {"cinquante et une lente", 50, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Tout pair passe : les connexions du déluge restent en attente de leur nonce.
        auto s = Service::demarrer();
        std::vector<plateforme::Connexion> muettes;
        for (int i = 0; i < c.muettes; ++i) {
            auto m = plateforme::connecter(s->canal.adresse, 3s);
            ASSERT_TRUE(m) << m.message();
            muettes.push_back(std::move(*m));
        }
        // La lente envoie le nonce, un octet toutes les 1,5 s.
        std::atomic<bool> arret{false};
        std::thread lente;
        if (c.lente) {
            lente = std::thread([&, nonce = s->nonce()] {
                auto l = plateforme::connecter(s->canal.adresse, 3s);
                if (!l) return;
                for (const char octet : nonce) {
                    if (!l->envoyer(std::string(1, octet))) return;
                    for (int i = 0; i < 15 && !arret; ++i) std::this_thread::sleep_for(100ms);
                    if (arret) return;
                }
            });
        }
        // La règle passe tous les 150 ms, même avec ces connexions en attente.
        std::this_thread::sleep_for(300ms);
        const int tours_avant = s->tours;
        std::this_thread::sleep_for(1s);
        EXPECT_GE(s->tours - tours_avant, 4);

        auto installateur = plateforme::connecter(s->canal.adresse, 3s);
        ASSERT_TRUE(installateur);
        const auto debut = std::chrono::steady_clock::now();
        ASSERT_TRUE(installateur->envoyer(s->nonce() + "\n" + progression_1 + "\n\"Termine\"\n"));
        EXPECT_TRUE(fermee_par_l_autre_bout(*installateur));
        EXPECT_LT(std::chrono::steady_clock::now() - debut, 1s);
        arret = true;
        if (lente.joinable()) lente.join();
        s->fil.join();
        ASSERT_TRUE(s->resultat);
        EXPECT_TRUE(*s->resultat) << s->resultat->message();
        auto recus = vider(s->recepteur);
        ASSERT_EQ(recus.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<Termine>(recus[1]));
    }
}

// Avec cinquante muettes en attente, la fin de PowerShell est vue dans le tour qui suit.
TEST(Canal, LaRegleFinitLAttenteMalgreLesConnexionsEnAttente) {
    auto s = Service::demarrer();
    std::vector<plateforme::Connexion> muettes;
    for (int i = 0; i < 50; ++i) {
        auto m = plateforme::connecter(s->canal.adresse, 3s);
        ASSERT_TRUE(m);
        muettes.push_back(std::move(*m));
    }
    std::this_thread::sleep_for(300ms);
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(s->finir().message(), "attente finie");
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 1s);
}

// Un pair refusé est fermé comme un mauvais nonce, même s'il connaît le nonce ; le suivant,
// accepté, est servi.
TEST(Canal, PairRefuseFermeCommeUnMauvaisNonce) {
    std::atomic<int> vus{0};
    elevation::OptionsCanal options;
    options.pair = [&](const plateforme::Connexion&) { return ++vus > 1; };
    auto s = Service::demarrer(true, options);
    {
        auto intrus = plateforme::connecter(s->canal.adresse, 3s);
        ASSERT_TRUE(intrus);
        ASSERT_TRUE(intrus->envoyer(s->nonce() + "\n\"Termine\"\n"));
        EXPECT_TRUE(fermee_par_l_autre_bout(*intrus));
    }
    envoyer_morceaux(s->canal.adresse,
                     {s->nonce() + "\n" + progression_2 + "\n{\"Refuse\":\"Vrai refus.\"}\n"});
    EXPECT_TRUE(s->finir());
    auto recus = vider(s->recepteur);
    ASSERT_EQ(recus.size(), 2u);
    EXPECT_EQ(std::get<Refuse>(recus[1]).message, "Vrai refus.");
    EXPECT_EQ(vus, 2);
}

// Le contrôle du pair d'après ce que dit le système. Un installateur élevé sous un autre
// compte (administrateur par-dessus l'épaule, protection administrateur) ne se laisse pas
// ouvrir : le nonce fait alors seul la preuve. Un processus du même compte reste comparé.
TEST(Canal, PairAdmisSelonCeQueDitLeSysteme) {
    using plateforme::VuePair;
    const plateforme::IdentitePair exe{"C:\\Program Files\\Velmora\\velmora-usb.exe"};
    struct Cas {
        std::string nom;
        VuePair vue;
        bool admis;
    };
    const Cas cas[] = {
        {"image égale", {VuePair::Etat::connu, exe}, true},
        {"image différente",
         {VuePair::Etat::connu, {"C:\\Users\\u\\AppData\\Local\\Temp\\velmora-usb.exe"}},
         false},
        {"même image à la casse près",
         {VuePair::Etat::connu, {"C:\\PROGRAM FILES\\VELMORA\\VELMORA-USB.EXE"}},
         false},
        {"propriétaire qu'on ne peut pas ouvrir (accès refusé)", plateforme::vue_processus_ferme(5),
         true},
        {"propriétaire disparu (PID sans processus)", plateforme::vue_processus_ferme(87), false},
        {"connexion absente de la table", VuePair{}, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(pair_admis(c.vue, exe), c.admis);
    }
}

// Le pair qu'attend la fenêtre pour le vrai velmora-usb --interne lancé par ce test : root sous
// POSIX (le test tourne en root quand l'intrus est possible), son image sous Windows.
ControlePair pair_velmora_usb() {
    if (!plateforme::identite_processus_courant()->valeur.ends_with(".exe")) {
        return pair_installateur();
    }
    std::string image = VELMORA_USB;
    for (auto& c : image) c = c == '/' ? '\\' : c;
    return pair_d_identite({image});
}

// Le vrai contrôle du pair : un intrus qui connaît le nonce et annonce "Termine" (sous POSIX un
// autre compte, uid 65534 ; sous Windows une autre image) est fermé ; le vrai velmora-usb
// --interne, lancé ensuite, est servi et son refus est l'événement rapporté.
TEST(Canal, IntrusQuiConnaitLeNonceFermeEtLeVraiInstallateurRapporte) {
    elevation::OptionsCanal options;
    options.pair = pair_velmora_usb();
    auto s = Service::demarrer(true, options);
    const auto ferme = soutien::intrus_etranger(s->canal.adresse, s->nonce() + "\n\"Termine\"\n");
    if (!ferme) {
        (void)s->finir();
        GTEST_SKIP() << "pas d'intrus possible ici (root sous POSIX seulement)";
    }
    EXPECT_TRUE(*ferme);
    installateur::Demande d;
    d.chemin = depuis_utf8("/nulle/part/velmora-amd64.img.gz");
    d.disque = {"PhysicalDrive7", "Clé d’essai", 8000000000, 512, "usb#1:ABC"};
    d.confirmation = "PhysicalDrive8";  // refusée avant tout inventaire
    d.adresse = s->canal.adresse;
    d.nonce = s->nonce();
    plateforme::Commande c;
    c.programme = depuis_utf8(VELMORA_USB);
    c.arguments = {depuis_utf8("--interne"), depuis_utf8(*installateur::encoder_demande(d))};
    auto r = plateforme::executer_programme(c, 30s);
    ASSERT_TRUE(r && r->termine) << (r ? "délai dépassé" : r.message());
    EXPECT_EQ(r->termine->code, 0) << r->termine->erreur;
    s->fil.join();
    ASSERT_TRUE(s->resultat);
    EXPECT_TRUE(*s->resultat) << s->resultat->message();
    auto recus = vider(s->recepteur);
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(std::get<Refuse>(recus[0]).message, installateur::message_identite_invalide);
}

// Un client qui a envoyé nonce et "Termine" puis fermé avant d'être accepté ne tient plus sa
// socket : le système ne dit plus à qui elle était, il est refusé (sous Linux, une socket
// fermée passe pour celle de root). Sous Wine, aucun propriétaire n'est connu : refusé aussi.
TEST(Canal, ClientDejaPartiRefuseMemeAvecLeNonce) {
    auto ouvert = ouvrir_canal();
    ASSERT_TRUE(ouvert);
    envoyer_morceaux(ouvert->adresse, {ouvert->nonce + "\n\"Termine\"\n"});
    std::this_thread::sleep_for(100ms);
    elevation::OptionsCanal options;
    options.pair = pair_d_identite(*plateforme::identite_processus_courant());
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    int tours = 0;
    auto fait = suivre_canal(
        std::move(ouvert->ecouteur), ouvert->nonce, emetteur,
        [&] { return ++tours == 3 ? std::optional<std::string>("trois tours") : std::nullopt; },
        options);
    EXPECT_EQ(fait.message(), "trois tours");
    EXPECT_TRUE(vider(recepteur).empty());
}

// Le pair est vu à l'acceptation, qui peut venir après l'événement final : le vrai
// velmora-usb --interne qui a déjà envoyé nonce et refus garde sa connexion jusqu'à ce que la
// fenêtre la ferme, et la fenêtre qui l'accepte tard le reconnaît encore et rapporte son refus.
TEST(Canal, InstallateurQuiAFiniAvantDEtreAccepteEstEncoreReconnu) {
    if (!soutien::proprietaires_connus())
        GTEST_SKIP() << "le système ne dit pas qui tient la connexion";
    auto ouvert = ouvrir_canal();
    ASSERT_TRUE(ouvert);
    installateur::Demande d;
    d.chemin = depuis_utf8("/nulle/part/velmora-amd64.img.gz");
    d.disque = {"PhysicalDrive7", "Clé d’essai", 8000000000, 512, "usb#1:ABC"};
    d.confirmation = "PhysicalDrive8";  // refusée sur-le-champ, avant tout inventaire
    d.adresse = ouvert->adresse;
    d.nonce = ouvert->nonce;
    plateforme::Commande c;
    c.programme = depuis_utf8(VELMORA_USB);
    c.arguments = {depuis_utf8("--interne"), depuis_utf8(*installateur::encoder_demande(d))};
    auto installateur = plateforme::demarrer_programme(c);
    ASSERT_TRUE(installateur) << installateur.message();
    // Une fenêtre en retard : nonce et refus sont partis bien avant l'acceptation.
    std::this_thread::sleep_for(1s);
    elevation::OptionsCanal options;
    options.pair = plateforme::identite_processus_courant()->valeur.ends_with(".exe")
                       ? pair_velmora_usb()
                       : soutien::pair_des_tests();
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    int tours = 0;
    auto fait = suivre_canal(
        std::move(ouvert->ecouteur), ouvert->nonce, emetteur,
        [&] { return ++tours == 20 ? std::optional<std::string>("vingt tours") : std::nullopt; },
        options);
    EXPECT_TRUE(fait) << fait.message();
    auto recus = vider(recepteur);
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(std::get<Refuse>(recus[0]).message, installateur::message_identite_invalide);
    auto code = installateur->attendre();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
}

// L'annulation, avant le nonce (une connexion muette en attente) ou pendant le relais : la
// boucle finit au tour suivant, ferme tout, et dit si la clé a pu être touchée.
TEST(Canal, AnnulationFermeToutEtDitSiLaCleAPuEtreTouchee) {
    const std::string preparation =
        R"({"Progression":{"libelle":"Préparation de la clé USB","fraction":0.0}})";
    const std::string verification =
        R"({"Progression":{"libelle":"Vérification SHA-256 de l’archive","fraction":0.5}})";
    const std::string annulee(message_installation_annulee);
    const std::string touchee = annulee + std::string(suffixe_annulation_ecriture);
    struct Cas {
        std::string nom;
        std::optional<std::string> envoi;  // rien : la connexion se tait, sans nonce
        std::string message;
    };
    const Cas cas[] = {
        {"muette en attente du nonce", std::nullopt, annulee},
        {"nonce seul", "\n", annulee},
        {"vérification de l’archive", "\n" + verification + "\n", annulee},
        {"préparation de la clé", "\n" + verification + "\n" + preparation + "\n", touchee},
        {"écriture", "\n" + preparation + "\n" + progression_1 + "\n", touchee},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        elevation::OptionsCanal options;
        options.annulation = std::make_shared<Annulation>();
        auto s = Service::demarrer(true, options);
        auto client = plateforme::connecter(s->canal.adresse, 3s);
        ASSERT_TRUE(client);
        if (c.envoi) {
            ASSERT_TRUE(client->envoyer(s->nonce() + *c.envoi));
        }
        std::this_thread::sleep_for(400ms);  // acceptée, et relayée s'il y a lieu
        EXPECT_FALSE(s->fini);
        const auto debut = std::chrono::steady_clock::now();
        options.annulation->demander();
        s->fil.join();
        EXPECT_LT(std::chrono::steady_clock::now() - debut, 500ms);
        ASSERT_TRUE(s->resultat);
        EXPECT_EQ(s->resultat->message(), c.message);
        // Fermée par la fenêtre, sans attendre : la fin ou la réinitialisation est déjà là.
        auto lisible = client->attendre_lisible(2s);
        ASSERT_TRUE(lisible);
        EXPECT_TRUE(*lisible);
        EXPECT_TRUE(client->fermee_par_l_autre_bout());
        EXPECT_FALSE(plateforme::connecter(s->canal.adresse, 3s));
    }
}

// La fenêtre qui lâche, vue par l'installateur sans rien lire : ouverte, fin de flux, ou
// réinitialisation quand la fenêtre ferme avec des octets non lus.
TEST(Canal, FermetureVueSansAttendreParLInstallateur) {
    struct Cas {
        std::string nom;
        bool fermer;
        bool non_lus;
    };
    const Cas cas[] = {
        {"ouverte", false, false}, {"fin de flux", true, false}, {"réinitialisée", true, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        auto paire = soutien::paire_connexions();
        if (c.non_lus) {
            ASSERT_TRUE(paire.client.envoyer(progression_1 + "\n"));
        }
        std::this_thread::sleep_for(50ms);
        if (c.fermer) {
            auto fermee = std::move(paire.serveur);
        }
        std::this_thread::sleep_for(100ms);
        const auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(paire.client.fermee_par_l_autre_bout(), c.fermer);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, 100ms);
        // Rien n'est consommé : une seconde vue dit la même chose.
        EXPECT_EQ(paire.client.fermee_par_l_autre_bout(), c.fermer);
    }
}

TEST(Canal, FenetreDisparueLesEvenementsSontPerdusEtLaBoucleVaAuBout) {
    auto s = Service::demarrer(false);
    envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n" + progression_1 + "\n\"Termine\"\n"});
    s->fil.join();
    EXPECT_TRUE(*s->resultat) << s->resultat->message();
}

}  // namespace
}  // namespace velmora::elevation
