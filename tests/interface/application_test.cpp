// La machine à états de la fenêtre, image par image, avec des tâches factices.
#include <gtest/gtest.h>

#include <system_error>

#include "banc.hpp"
#include "plateforme/bureau.hpp"

namespace velmora::interface::essai {
namespace {

using installateur::Progression;
using installateur::Refuse;
using installateur::Termine;

const disques::Disque cle = disque("PhysicalDrive2", "Flash Disk", 16'008'609'792);
const disques::Disque cle_4k = disque("PhysicalDrive3", "Big Disk", 500'107'862'016, 4096);

class Fenetre : public ::testing::Test {
  protected:
    Banc banc;
    Faux faux;
    std::unique_ptr<Application> app;

    void SetUp() override {
        app = std::make_unique<Application>(faux.taches(), faux.reveil(), "image.img.gz");
    }
    void TearDown() override { faux.fermer(); }

    void finir_inventaire(ResultatInventaire r) {
        faux.inventaire->fournir(std::move(r));
        ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
    }
    // Liste des deux clés, la première choisie.
    void pret() {
        if (!app->inventaire) {
            banc.image(*app);
            banc.cliquer(*app, "Actualiser");
        }
        finir_inventaire(std::vector{cle, cle_4k});
        banc.cliquer(*app, texte_disque(cle));
        ASSERT_EQ(app->selection, cle);
    }

  public:
    // Jusqu'au dialogue ouvert, puis l'installation lancée ; rend son canal.
    Emetteur<installateur::Evenement> installer() {
        pret();
        banc.cliquer(*app, "Préparer l’installation");
        banc.image(*app);
        app->texte_confirmation = cle.identifiant;
        banc.image(*app);
        banc.cliquer(*app, "Effacer et installer");
        auto i = faux.prendre_installation();
        return std::move(*i.evenements);
    }
};

TEST_F(Fenetre, PremiereImageDejaEnInventaire) {
    banc.image(*app);
    EXPECT_TRUE(app->inventaire.has_value());
    EXPECT_TRUE(banc.vu().trouver("roue"));
    EXPECT_FALSE(banc.vu().contient("Aucune clé USB"));
    EXPECT_FALSE(banc.element("Actualiser").actif);
    EXPECT_FALSE(banc.element("Préparer l’installation").actif);
}

TEST_F(Fenetre, ListeAfficheeSansSaisieQuandLInventaireEnvoie) {
    banc.image(*app);
    faux.inventaire->fournir(std::vector{cle, cle_4k});
    // Le fil demande lui-même une image ; celle-ci suffit, sans aucune entrée.
    ASSERT_TRUE(faux.reveils->attendre(1));
    banc.image(*app);
    EXPECT_FALSE(app->inventaire.has_value());
    EXPECT_FALSE(banc.vu().trouver("roue"));
    const Element& premiere = banc.element("Flash Disk · PhysicalDrive2 · 16,0 Go");
    EXPECT_TRUE(premiere.actif);
    EXPECT_FALSE(premiere.selectionne);
    EXPECT_FALSE(banc.element("Big Disk · PhysicalDrive3 · 500,1 Go").actif);
}

TEST_F(Fenetre, InventaireVideAfficheLeTexteDiscret) {
    finir_inventaire(std::vector<disques::Disque>{});
    const Element* t = banc.vu().contenant("Aucune clé USB éligible.");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->libelle, "Aucune clé USB éligible. Branche la clé puis actualise la liste.");
}

TEST_F(Fenetre, SelectionEffaceeParUnInventaireChange) {
    struct Cas {
        const char* nom;
        void (*changer)(disques::Disque&);
        bool gardee;
    };
    const Cas cas[] = {
        {"identique", [](disques::Disque&) {}, true},
        {"capacite", [](disques::Disque& d) { d.octets += 512; }, false},
        {"secteur", [](disques::Disque& d) { d.secteur = 4096; }, false},
        {"modele", [](disques::Disque& d) { d.modele += " 2"; }, false},
        {"identifiant", [](disques::Disque& d) { d.identifiant = "PhysicalDrive9"; }, false},
        {"empreinte", [](disques::Disque& d) { d.empreinte += "x"; }, false},
    };
    pret();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        app->selection = cle;
        banc.image(*app);
        banc.cliquer(*app, "Actualiser");
        disques::Disque change = cle;
        c.changer(change);
        finir_inventaire(std::vector{cle_4k, change});
        EXPECT_EQ(app->selection.has_value(), c.gardee);
        EXPECT_FALSE(app->confirmation_ouverte);
        EXPECT_FALSE(app->erreur.has_value());
        EXPECT_EQ(app->liste_disques.size(), 2u);
    }
}

TEST_F(Fenetre, InventaireEnEchecVideLaListeEtLaSelection) {
    pret();
    banc.cliquer(*app, "Actualiser");
    finir_inventaire(echec("Windows PowerShell est introuvable."));
    EXPECT_TRUE(app->liste_disques.empty());
    EXPECT_FALSE(app->selection.has_value());
    // Une ligne qui dit quoi faire, puis le texte du système, plus discret ; pas de « aucune
    // clé éligible » en même temps : la liste n'est pas vide, elle est inconnue.
    const Element& ligne = banc.element(
        "La liste des clés USB n’a pas pu être établie. Appuie sur « Actualiser » pour réessayer.");
    EXPECT_EQ(ligne.couleur.x, couleur_alerte.x);
    EXPECT_EQ(ligne.couleur.z, couleur_alerte.z);
    const Element& systeme = banc.element("Windows PowerShell est introuvable.");
    EXPECT_EQ(systeme.couleur.z, couleur_discrete.z);
    EXPECT_GT(systeme.min.y, ligne.min.y);
    EXPECT_FALSE(banc.vu().contient("Aucune clé USB éligible"));
    // Une liste vide reçue ensuite le dit de nouveau.
    banc.cliquer(*app, "Actualiser");
    finir_inventaire(std::vector<disques::Disque>{});
    EXPECT_TRUE(banc.vu().contient("Aucune clé USB éligible"));
}

TEST_F(Fenetre, ActualiserEffaceLErreurToutDeSuite) {
    finir_inventaire(echec("Première panne."));
    ASSERT_TRUE(banc.vu().trouver("Première panne."));
    banc.cliquer(*app, "Actualiser");
    // L'image du clic ne montre déjà plus l'erreur, l'inventaire tourne encore.
    EXPECT_FALSE(banc.vu().trouver("Première panne."));
    EXPECT_TRUE(app->inventaire.has_value());
    EXPECT_TRUE(banc.vu().trouver("roue"));
}

TEST_F(Fenetre, UneCleDe4096OctetsParSecteurNEstJamaisChoisie) {
    finir_inventaire(std::vector{cle_4k});
    const Element& entree = banc.element(texte_disque(cle_4k));
    EXPECT_FALSE(entree.actif);
    banc.cliquer(*app, texte_disque(cle_4k));
    EXPECT_FALSE(app->selection.has_value());
    // L'indication suit immédiatement le bouton de la clé.
    const auto& e = banc.vu().elements;
    for (std::size_t i = 0; i + 1 < e.size(); ++i) {
        if (e[i].libelle == texte_disque(cle_4k)) {
            EXPECT_EQ(e[i + 1].libelle, "L’image exige des secteurs logiques de 512 octets.");
        }
    }
}

TEST_F(Fenetre, DeuxProgressionsEtTermineDansUneImage) {
    auto tx = installer();
    banc.image(*app);
    EXPECT_TRUE(banc.vu().trouver("En attente des droits administrateur"));
    tx.envoyer(Progression{"Vérification de l’archive", 0.1f});
    tx.envoyer(Progression{"Écriture de l’image", 0.5f});
    tx.envoyer(Termine{});
    banc.image(*app);
    EXPECT_TRUE(app->installee);
    EXPECT_FALSE(app->installation_en_cours());
    EXPECT_FALSE(app->avancement.has_value());
    EXPECT_FALSE(banc.vu().trouver("barre"));
    EXPECT_FALSE(banc.vu().contient("Écriture"));
    EXPECT_FALSE(app->erreur.has_value());
    EXPECT_TRUE(
        banc.vu().trouver("Clé Velmora installée et vérifiée. Tu peux maintenant l’éjecter."));
}

TEST_F(Fenetre, LaDerniereProgressionDuLotEstAffichee) {
    auto tx = installer();
    tx.envoyer(Progression{"Vérification de l’archive", 0.1f});
    tx.envoyer(Progression{"Écriture de l’image", 0.5f});
    const Cadre c = banc.image(*app);
    EXPECT_TRUE(banc.vu().trouver("Écriture de l’image"));
    EXPECT_FLOAT_EQ(banc.element("barre").fraction, 0.5f);
    // Sans réveil de la tâche : la fenêtre relève d'elle-même dans 100 ms au plus, sans
    // redessiner pour autant.
    EXPECT_FALSE(c.prochaine_image.has_value());
    ASSERT_TRUE(c.prochain_releve.has_value());
    EXPECT_LE(c.prochain_releve->count(), 100);
}

// Le relevé entre deux images ne demande une image que pour un changement visible.
TEST_F(Fenetre, ReleveSansImageTantQueRienNeChange) {
    Instant maintenant{};
    app->horloge = [&] { return maintenant; };
    auto tx = installer();
    banc.image(*app);
    EXPECT_FALSE(app->relever());
    tx.envoyer(Progression{"Écriture de l’image", 0.5f, 1'000'000'000});
    EXPECT_TRUE(app->relever());
    EXPECT_FLOAT_EQ(app->avancement->second, 0.5f);
    banc.image(*app);
    EXPECT_FALSE(app->relever());
    // La même progression : rien de neuf à l'écran.
    tx.envoyer(Progression{"Écriture de l’image", 0.5f, 1'000'000'000});
    EXPECT_FALSE(app->relever());
    // Le temps restant apparaît : c'est un changement visible, même sans progression.
    maintenant += std::chrono::seconds(3);
    tx.envoyer(Progression{"Écriture de l’image", 0.6f, 1'000'000'000});
    EXPECT_TRUE(app->relever());
    banc.image(*app);
    EXPECT_TRUE(banc.vu().contient("Mo/s"));
    EXPECT_FALSE(app->relever());
    tx.envoyer(Termine{});
    EXPECT_TRUE(app->relever());
    banc.image(*app);
    // Sans installation, rien à relever : la coquille dessine.
    EXPECT_TRUE(app->relever());
}

TEST_F(Fenetre, FractionsHorsBornes) {
    auto tx = installer();
    for (auto [envoyee, dessinee] : {std::pair{-0.2f, 0.0f}, {1.5f, 1.0f}, {0.25f, 0.25f}}) {
        tx.envoyer(Progression{"Écriture de l’image", envoyee});
        banc.image(*app);
        EXPECT_FLOAT_EQ(banc.element("barre").fraction, dessinee) << envoyee;
    }
}

TEST_F(Fenetre, RefusGardeSelectionCheminEtTexte) {
    auto tx = installer();
    tx.envoyer(Progression{"Écriture de l’image", 0.5f});
    tx.envoyer(Refuse{"La demande de droits administrateur a expiré."});
    banc.image(*app);
    banc.image(*app);
    EXPECT_FALSE(app->installation_en_cours());
    EXPECT_FALSE(app->installee);
    EXPECT_FALSE(banc.vu().trouver("barre"));
    EXPECT_TRUE(banc.vu().trouver("La demande de droits administrateur a expiré."));
    EXPECT_EQ(app->selection, cle);
    EXPECT_EQ(app->chemin_image, "image.img.gz");
    EXPECT_EQ(app->texte_confirmation, cle.identifiant);
    EXPECT_TRUE(banc.element("Préparer l’installation").actif);
}

TEST_F(Fenetre, FermetureRefuseePendantLInstallationAccepteeApres) {
    auto tx = installer();
    Cadre c;
    c.fermeture_demandee = true;
    EXPECT_TRUE(banc.image(*app, c).fermeture_annulee);
    tx.envoyer(Termine{});
    EXPECT_FALSE(banc.image(*app, c).fermeture_annulee);
}

TEST_F(Fenetre, InstallationReçoitLeCheminTelQuelEtUneCopie) {
    pret();
    app->chemin_image = "  D:\\velmora-amd64.img.gz ";
    banc.image(*app);
    banc.cliquer(*app, "Préparer l’installation");
    EXPECT_TRUE(app->confirmation_ouverte);
    app->texte_confirmation = cle.identifiant;
    banc.image(*app);
    banc.cliquer(*app, "Effacer et installer");
    auto i = faux.prendre_installation();
    EXPECT_EQ(i.chemin.octets, "  D:\\velmora-amd64.img.gz ");
    EXPECT_EQ(i.disque, cle);
    EXPECT_EQ(i.confirmation, cle.identifiant);
    EXPECT_FALSE(app->confirmation_ouverte);
    ASSERT_TRUE(app->avancement.has_value());
    EXPECT_EQ(app->avancement->first, "En attente des droits administrateur");
    EXPECT_EQ(app->avancement->second, 0.0f);
}

TEST_F(Fenetre, DepotsPendantLeDialogueIgnoresMemeApres) {
    pret();
    banc.cliquer(*app, "Préparer l’installation");
    Cadre depot;
    depot.fichiers_deposes = {depuis_utf8("/tmp/autre.img.gz")};
    banc.image(*app, depot);
    EXPECT_EQ(app->chemin_image, "image.img.gz");
    banc.cliquer(*app, "Annuler");
    EXPECT_FALSE(app->confirmation_ouverte);
    banc.image(*app);
    EXPECT_EQ(app->chemin_image, "image.img.gz");
}

TEST_F(Fenetre, DeuxFichiersDeposesLePremierPris) {
    finir_inventaire(std::vector{cle});
    app->installee = true;
    app->erreur = "Ancienne erreur.";
    Cadre depot;
    depot.fichiers_deposes = {depuis_utf8("/tmp/premier.img.gz"),
                              depuis_utf8("/tmp/second.img.gz")};
    banc.image(*app, depot);
    EXPECT_EQ(app->chemin_image, "/tmp/premier.img.gz");
    EXPECT_FALSE(app->installee);
    EXPECT_EQ(app->erreur, "Ancienne erreur.");
}

TEST_F(Fenetre, DepotPendantLInstallationIgnore) {
    auto tx = installer();
    Cadre depot;
    depot.fichiers_deposes = {depuis_utf8("/tmp/autre.img.gz")};
    banc.image(*app, depot);
    EXPECT_EQ(app->chemin_image, "image.img.gz");
}

TEST_F(Fenetre, DepotNonUnicodeRemplace) {
    finir_inventaire(std::vector{cle});
    Cadre depot;
    depot.fichiers_deposes = {ChaineSysteme{"/tmp/\xff.img.gz"}};
    banc.image(*app, depot);
    EXPECT_EQ(app->chemin_image, "/tmp/\xEF\xBF\xBD.img.gz");
}

TEST_F(Fenetre, ResultatsDuSelecteur) {
    finir_inventaire(std::vector{cle});
    app->installee = true;
    app->erreur = "Ancienne erreur.";
    // Chemin absent : rien ne change.
    banc.cliquer(*app, "Parcourir");
    banc.image(*app);
    EXPECT_FALSE(banc.element("Parcourir").actif);
    faux.selecteur->fournir(std::optional<std::string>());
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->selecteur; }));
    EXPECT_EQ(app->chemin_image, "image.img.gz");
    EXPECT_EQ(app->erreur, "Ancienne erreur.");
    EXPECT_TRUE(app->installee);
    // Un chemin : il remplace le texte, efface l'erreur et le succès.
    banc.cliquer(*app, "Parcourir");
    faux.selecteur->fournir(std::optional<std::string>("C:\\Users\\é’\\velmora.img.gz"));
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->selecteur; }));
    EXPECT_EQ(app->chemin_image, "C:\\Users\\é’\\velmora.img.gz");
    EXPECT_FALSE(app->erreur.has_value());
    EXPECT_FALSE(app->installee);
    // Un message : il devient la ligne d'erreur, le chemin reste.
    banc.cliquer(*app, "Parcourir");
    faux.selecteur->fournir(ResultatSelecteur(echec("Le sélecteur de fichiers est indisponible.")));
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->selecteur; }));
    EXPECT_EQ(app->erreur, "Le sélecteur de fichiers est indisponible.");
    EXPECT_EQ(app->chemin_image, "C:\\Users\\é’\\velmora.img.gz");
}

TEST_F(Fenetre, CanauxFermesSansResultat) {
    // Inventaire : le fil meurt sans envoyer.
    faux.inventaire->fournir(std::nullopt);
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
    ASSERT_TRUE(app->erreur.has_value());
    EXPECT_TRUE(banc.vu().trouver(*app->erreur));
    EXPECT_TRUE(banc.element("Actualiser").actif);
    // Sélecteur.
    app->erreur.reset();
    banc.cliquer(*app, "Parcourir");
    faux.selecteur->fournir(std::nullopt);
    ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->selecteur; }));
    EXPECT_TRUE(app->erreur.has_value());
    EXPECT_TRUE(banc.element("Parcourir").actif);
    // Installation : l'émetteur disparaît sans événement final.
    app->erreur.reset();
    {
        auto tx = installer();
        tx.envoyer(Progression{"Écriture de l’image", 0.5f});
    }
    banc.image(*app);
    EXPECT_FALSE(app->installation_en_cours());
    EXPECT_FALSE(app->avancement.has_value());
    EXPECT_FALSE(app->installee);
    ASSERT_TRUE(app->erreur.has_value());
    EXPECT_NE(app->erreur->find("partiellement écrite"), std::string::npos);
    Cadre c;
    c.fermeture_demandee = true;
    EXPECT_FALSE(banc.image(*app, c).fermeture_annulee);
}

}  // namespace
}  // namespace velmora::interface::essai

namespace velmora::interface::essai {
namespace {

TEST(FilImpossible, InventaireEtInstallationDonnentUneLigneDErreur) {
    Banc banc;
    Faux faux;
    Taches t = faux.taches();
    auto refuser = std::make_shared<bool>(true);
    auto normal = t.demarrer_fil;
    t.demarrer_fil = [refuser, normal](std::function<void()> corps) {
        if (*refuser)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        normal(std::move(corps));
    };
    Application app(t, faux.reveil(), "image.img.gz");
    banc.image(app);
    EXPECT_FALSE(app.inventaire.has_value());
    ASSERT_TRUE(app.erreur.has_value());
    EXPECT_EQ(app.erreur->rfind("Impossible de lancer l’inventaire des disques (", 0), 0u);
    EXPECT_TRUE(banc.vu().trouver(*app.erreur));
    EXPECT_TRUE(banc.element("Actualiser").actif);

    // Un inventaire qui aboutit, puis une installation dont le fil ne part pas.
    *refuser = false;
    banc.cliquer(app, "Actualiser");
    faux.inventaire->fournir(std::vector{cle});
    ASSERT_TRUE(banc.jusqua(app, [&] { return !app.inventaire; }));
    app.selection = cle;
    app.texte_confirmation = cle.identifiant;
    *refuser = true;
    app.lancer_installation(cle);
    banc.image(app);
    EXPECT_FALSE(app.installation_en_cours());
    EXPECT_FALSE(app.avancement.has_value());
    ASSERT_TRUE(app.erreur.has_value());
    EXPECT_EQ(app.erreur->rfind("Impossible de lancer l’installation (", 0), 0u);
    EXPECT_TRUE(banc.element("Préparer l’installation").actif);
    faux.fermer();
}

}  // namespace
}  // namespace velmora::interface::essai

namespace velmora::interface::essai {
namespace {

// Un enregistreur à la place de la barre des tâches du système.
struct BarreEnregistreuse : plateforme::BarreDesTaches {
    std::shared_ptr<std::vector<std::string>> appels = std::make_shared<std::vector<std::string>>();
    void montrer(plateforme::EtatBarreDesTaches etat, float fraction) override {
        const char* noms[] = {"aucun", "normal", "erreur"};
        appels->push_back(std::string(noms[static_cast<int>(etat)]) + " " +
                          std::to_string(static_cast<int>(fraction * 100 + 0.5f)));
    }
};

TEST_F(Fenetre, BarreDesTachesPendantEtApresLInstallation) {
    struct Cas {
        std::vector<installateur::Evenement> evenements;
        std::vector<std::string> attendus;
    };
    const std::vector<Cas> cas = {
        {{Progression{"Écriture de l’image", 0.42f}, Refuse{"Accès refusé."}},
         {"normal 0", "normal 42", "erreur 42"}},
        {{Progression{"Écriture de l’image", 0.5f}, Progression{"Relecture", 1.5f}, Termine{}},
         {"normal 0", "normal 50", "normal 100", "aucun 0"}},
        {{Refuse{"Les droits administrateur n’ont pas été accordés."}}, {"normal 0", "erreur 0"}},
    };
    for (const auto& c : cas) {
        TearDown();
        faux = Faux{};
        SetUp();
        auto barre = std::make_unique<BarreEnregistreuse>();
        const auto appels = barre->appels;
        app->barre = std::move(barre);
        auto tx = installer();
        banc.image(*app);
        for (const auto& e : c.evenements) {
            tx.envoyer(e);
            banc.image(*app);
        }
        banc.image(*app);
        EXPECT_EQ(*appels, c.attendus);
        // L'erreur effacée (« Actualiser ») efface aussi l'état de la barre.
        if (app->erreur) {
            banc.cliquer(*app, "Actualiser");
            ASSERT_FALSE(appels->empty());
            EXPECT_EQ(appels->back(), "aucun 0");
        }
    }
}

}  // namespace
}  // namespace velmora::interface::essai
