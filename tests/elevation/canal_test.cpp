#include "elevation/canal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
bool fermee_par_l_autre_bout(plateforme::Connexion& c) {
    if (!c.delai_lecture(10s)) return false;
    std::array<std::uint8_t, 64> tampon{};
    auto n = c.lire(tampon);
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
    std::optional<Succes> resultat;
    std::thread fil;

    Service(CanalOuvert c, Recepteur<Evenement> r) : canal(std::move(c)), recepteur(std::move(r)) {}

    static std::unique_ptr<Service> demarrer(bool garder_recepteur = true) {
        auto ouvert = ouvrir_canal();
        EXPECT_TRUE(ouvert) << ouvert.message();
        auto [emetteur, recepteur] = creer_file_messages<Evenement>();
        auto s = std::unique_ptr<Service>(new Service(std::move(*ouvert), std::move(recepteur)));
        if (!garder_recepteur) {
            auto perdu = std::move(s->recepteur);
        }
        s->fil = std::thread([s = s.get(), e = std::move(emetteur),
                              ecouteur = std::move(s->canal.ecouteur)]() mutable {
            s->resultat = suivre_canal(std::move(ecouteur), s->canal.nonce, e, [s] {
                return s->fin ? std::optional<std::string>("attente finie") : std::nullopt;
            });
        });
        return s;
    }
    Succes finir() {
        fin = true;
        fil.join();
        return *resultat;
    }
    std::string nonce() const { return canal.nonce; }
};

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
    auto fait = suivre_canal(std::move(ouvert->ecouteur), ouvert->nonce, emetteur, [&] {
        return ++appels == 3 ? std::optional<std::string>("Trop tard.") : std::nullopt;
    });
    EXPECT_EQ(fait.message(), "Trop tard.");
    EXPECT_EQ(appels, 3);
    // L'écoute est fermée au retour : plus personne ne peut s'y connecter.
    EXPECT_FALSE(plateforme::connecter(ouvert->adresse, 3s));
}

TEST(Canal, FenetreDisparueLesEvenementsSontPerdusEtLaBoucleVaAuBout) {
    auto s = Service::demarrer(false);
    envoyer_morceaux(s->canal.adresse, {s->nonce() + "\n" + progression_1 + "\n\"Termine\"\n"});
    s->fil.join();
    EXPECT_TRUE(*s->resultat) << s->resultat->message();
}

}  // namespace
}  // namespace velmora::elevation
