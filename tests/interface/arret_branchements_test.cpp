// « Annuler » pendant l'installation, la fermeture qui s'explique, l'éjection et la liste qui
// suit les branchements, avec des tâches factices et une horloge à la main.
#include <gtest/gtest.h>

#include "banc.hpp"
#include "elevation/elevation.hpp"

namespace velmora::interface::essai {
namespace {

using installateur::Progression;
using installateur::Refuse;
using installateur::Termine;

const disques::Disque cle = disque("PhysicalDrive2", "Flash Disk", 16'008'609'792);
const disques::Disque autre = disque("PhysicalDrive4", "Autre", 8'004'304'896);

// Ne fait rien : le test appelle lui-même `signaler`.
struct SurveillanceFactice : plateforme::SurveillanceDisques {};

class Arret : public ::testing::Test {
  protected:
    Banc banc;
    Faux faux;
    std::unique_ptr<Application> app;
    std::function<void()> signaler;
    Instant maintenant = std::chrono::steady_clock::now();
    std::shared_ptr<std::vector<disques::Disque>> ejectees =
        std::make_shared<std::vector<disques::Disque>>();
    std::shared_ptr<Guichet<ResultatEjection>> ejection =
        std::make_shared<Guichet<ResultatEjection>>();

    void SetUp() override {
        Taches t = faux.taches();
        t.surveillance = [this](std::function<void()> s) {
            signaler = std::move(s);
            return std::make_unique<SurveillanceFactice>();
        };
        t.ejection = [v = ejectees, g = ejection](disques::Disque d) {
            v->push_back(d);
            return g->attendre();
        };
        app = std::make_unique<Application>(std::move(t), faux.reveil(), "image.img.gz");
        app->horloge = [this] { return maintenant; };
    }
    void TearDown() override {
        faux.fermer();
        ejection->fermer();
    }

    void finir_inventaire(std::vector<disques::Disque> liste) {
        faux.inventaire->fournir(ResultatInventaire(std::move(liste)));
        ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->inventaire; }));
    }
    Installation installer() {
        finir_inventaire({cle, autre});
        banc.cliquer(*app, texte_disque(cle));
        banc.cliquer(*app, "Préparer l’installation");
        app->texte_confirmation = cle.identifiant;
        banc.image(*app);
        banc.cliquer(*app, "Effacer et installer");
        return faux.prendre_installation();
    }
    void avancer(std::chrono::milliseconds d) { maintenant += d; }
    // Le clic, puis une image : celle qui montre son effet (un dialogue neuf se mesure d'abord).
    void cliquer(std::string_view libelle) {
        banc.cliquer(*app, libelle);
        banc.image(*app);
    }
};

TEST_F(Arret, AnnulerToutDeSuiteAvantLaCleSinonApresConfirmation) {
    struct Cas {
        const char* libelle;  // rien : l'attente des droits, avant tout rapport
        bool confirmation;
    };
    const Cas cas[] = {
        {nullptr, false},
        {"Vérification SHA-256 de l’archive", false},
        {"Lecture de l’image et de ses partitions", false},
        {"Préparation de la clé USB", true},
        {"Écriture de l’image", true},
        {"Relecture et vérification de la clé", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.libelle ? c.libelle : "attente des droits");
        auto i = installer();
        ASSERT_TRUE(i.annulation);
        if (c.libelle) i.evenements->envoyer(Progression{c.libelle, 0.3f});
        banc.image(*app);
        cliquer("Annuler");
        EXPECT_EQ(app->arret_ouvert, c.confirmation);
        EXPECT_EQ(i.annulation->demandee(), !c.confirmation);
        if (c.confirmation) {
            EXPECT_TRUE(banc.vu().contient("la clé restera sans table de partitions"));
            cliquer("Continuer l’installation");
            EXPECT_FALSE(app->arret_ouvert);
            EXPECT_FALSE(i.annulation->demandee());
            cliquer("Annuler");
            cliquer("Arrêter l’installation");
            EXPECT_TRUE(i.annulation->demandee());
        }
        EXPECT_FALSE(banc.element("Annuler").actif);
        EXPECT_TRUE(banc.vu().trouver("Arrêt de l’installation…"));
        // Le refus final que la tâche envoie une fois arrêtée.
        std::string refus(elevation::message_installation_annulee);
        if (c.confirmation) refus += elevation::suffixe_annulation_ecriture;
        i.evenements->envoyer(Refuse{refus});
        banc.image(*app);
        EXPECT_FALSE(app->installation_en_cours());
        ASSERT_TRUE(app->erreur);
        EXPECT_TRUE(app->erreur->starts_with(refus));
        EXPECT_EQ(app->erreur->find("sans table de partitions") != std::string::npos,
                  c.confirmation);
        EXPECT_FALSE(app->arret_demande);
        EXPECT_FALSE(banc.vu().trouver("Annuler"));
    }
}

TEST_F(Arret, FermeturePendantLInstallationProposeLArretPuisFerme) {
    auto i = installer();
    i.evenements->envoyer(Progression{"Écriture de l’image", 0.5f});
    Cadre fermeture;
    fermeture.fermeture_demandee = true;
    EXPECT_TRUE(banc.image(*app, fermeture).fermeture_annulee);
    banc.image(*app);
    EXPECT_TRUE(app->arret_ouvert);
    EXPECT_TRUE(banc.vu().contient("la fenêtre se fermera une fois arrêtée"));
    EXPECT_FALSE(i.annulation->demandee());
    cliquer("Arrêter l’installation");
    EXPECT_TRUE(i.annulation->demandee());
    EXPECT_FALSE(banc.image(*app).fermer);
    i.evenements->envoyer(Refuse{std::string(elevation::message_installation_annulee)});
    EXPECT_TRUE(banc.image(*app).fermer);
}

TEST_F(Arret, EchapGardeLInstallation) {
    auto i = installer();
    i.evenements->envoyer(Progression{"Écriture de l’image", 0.5f});
    banc.image(*app);
    cliquer("Annuler");
    ASSERT_TRUE(app->arret_ouvert);
    banc.touche(*app, ImGuiKey_Escape);
    EXPECT_FALSE(app->arret_ouvert);
    EXPECT_FALSE(i.annulation->demandee());
    EXPECT_TRUE(app->installation_en_cours());
}

TEST_F(Arret, FermetureRenonceeLaissePoursuivreSansFermerALaFin) {
    auto i = installer();
    Cadre fermeture;
    fermeture.fermeture_demandee = true;
    banc.image(*app, fermeture);
    banc.image(*app);
    cliquer("Continuer l’installation");
    EXPECT_FALSE(app->arret_ouvert);
    EXPECT_FALSE(i.annulation->demandee());
    i.evenements->envoyer(Termine{});
    EXPECT_FALSE(banc.image(*app).fermer);
    EXPECT_TRUE(app->installee);
}

TEST_F(Arret, FermetureDemandeePendantLArretFermeALaFin) {
    auto i = installer();
    banc.image(*app);
    banc.cliquer(*app, "Annuler");  // attente des droits : tout de suite
    Cadre fermeture;
    fermeture.fermeture_demandee = true;
    EXPECT_TRUE(banc.image(*app, fermeture).fermeture_annulee);
    EXPECT_FALSE(app->arret_ouvert);
    i.evenements->envoyer(Refuse{std::string(elevation::message_installation_annulee)});
    EXPECT_TRUE(banc.image(*app).fermer);
}

TEST_F(Arret, EjectionApresSuccesPuisTexteOuLigneDErreur) {
    struct Cas {
        const char* nom;
        std::optional<ResultatEjection> reponse;  // rien : la tâche meurt sans résultat
        std::string attendu;
        bool erreur;
    };
    const Cas cas[] = {
        {"faite", ResultatEjection(std::string("Clé éjectée : tu peux la retirer.")),
         "Clé éjectée : tu peux la retirer.", false},
        {"refusée", ResultatEjection(echec("La clé n’a pas pu être éjectée (occupée).")),
         "La clé n’a pas pu être éjectée (occupée).", true},
        {"interrompue", std::nullopt, "L’éjection s’est arrêtée sans résultat.", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        auto i = installer();
        banc.image(*app);
        EXPECT_FALSE(banc.vu().trouver("Éjecter la clé"));
        i.evenements->envoyer(Termine{});
        banc.image(*app);
        banc.cliquer(*app, "Éjecter la clé");
        ASSERT_TRUE(app->ejection);
        ejection->fournir(c.reponse);
        ASSERT_TRUE(banc.jusqua(*app, [&] { return !app->ejection; }));
        ASSERT_FALSE(ejectees->empty());
        EXPECT_EQ(ejectees->back(), cle);
        EXPECT_TRUE(banc.vu().contient(c.attendu));
        EXPECT_EQ(app->erreur.has_value(), c.erreur);
        // Faite, elle ne se propose plus ; refusée, elle se propose de nouveau.
        EXPECT_EQ(banc.vu().trouver("Éjecter la clé") != nullptr, c.erreur);
    }
}

TEST_F(Arret, PasDEjectionApresUnEchec) {
    auto i = installer();
    i.evenements->envoyer(Refuse{"Refusé."});
    banc.image(*app);
    banc.image(*app);
    EXPECT_FALSE(banc.vu().trouver("Éjecter la clé"));
}

TEST_F(Arret, BranchementsEnRafaleUnSeulInventaireApresLeCalme) {
    finir_inventaire({cle, autre});
    banc.cliquer(*app, texte_disque(cle));
    ASSERT_TRUE(signaler);
    using std::chrono::milliseconds;
    // Trois signaux espacés de 300 ms : le délai repart de chacun.
    for (int k = 0; k < 3; ++k) {
        signaler();
        EXPECT_TRUE(faux.reveils->attendre(k + 1));
        const Cadre c = banc.image(*app);
        ASSERT_TRUE(c.prochaine_image);
        EXPECT_LE(*c.prochaine_image, Application::delai_rebond);
        EXPECT_FALSE(app->inventaire);
        avancer(milliseconds(300));
    }
    avancer(Application::delai_rebond - milliseconds(301));
    banc.image(*app);
    EXPECT_FALSE(app->inventaire);
    avancer(milliseconds(1));
    banc.image(*app);
    ASSERT_TRUE(app->inventaire);
    // Une autre clé arrive : la choisie, toujours là, le reste.
    finir_inventaire({disque("PhysicalDrive5", "Nouvelle", 32'000'000'000), cle, autre});
    EXPECT_EQ(app->selection, cle);
    EXPECT_EQ(app->liste_disques.size(), 3u);
    avancer(Application::delai_rebond * 2);
    banc.image(*app);
    EXPECT_FALSE(app->inventaire);  // un seul inventaire pour la rafale
    // La choisie part : la sélection aussi.
    signaler();
    banc.image(*app);
    avancer(Application::delai_rebond);
    banc.image(*app);
    finir_inventaire({autre});
    EXPECT_FALSE(app->selection);
}

TEST_F(Arret, BranchementPendantLInstallationOuLInventaireRepousse) {
    using std::chrono::milliseconds;
    signaler();  // pendant le premier inventaire
    banc.image(*app);
    avancer(Application::delai_rebond);
    banc.image(*app);
    EXPECT_TRUE(app->inventaire);
    faux.inventaire->fournir(ResultatInventaire(std::vector{cle}));
    // Le premier fini, celui du branchement part dans la même image.
    ASSERT_TRUE(banc.jusqua(*app, [&] { return app->liste_disques.size() == 1; }));
    ASSERT_TRUE(app->inventaire);
    finir_inventaire({cle, autre});
    banc.cliquer(*app, texte_disque(cle));
    banc.cliquer(*app, "Préparer l’installation");
    app->texte_confirmation = cle.identifiant;
    banc.image(*app);
    banc.cliquer(*app, "Effacer et installer");
    auto i = faux.prendre_installation();
    signaler();
    banc.image(*app);
    avancer(Application::delai_rebond * 3);
    banc.image(*app);
    EXPECT_FALSE(app->inventaire);
    i.evenements->envoyer(Termine{});
    banc.image(*app);
    EXPECT_TRUE(app->inventaire);
    finir_inventaire({cle, autre});
    EXPECT_EQ(app->selection, cle);
    EXPECT_TRUE(app->installee);
}

}  // namespace
}  // namespace velmora::interface::essai
