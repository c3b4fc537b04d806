// Les messages qui disent quoi faire, et le chemin de l'image vu avant le dialogue.
#include "interface/conseils.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "banc.hpp"
#include "elevation/elevation.hpp"
#include "installateur/installateur.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::interface {
namespace {

namespace fs = std::filesystem;

TEST(Conseils, RefusDeLInstallation) {
    const struct {
        std::string recu, montre;
    } cas[] = {
        {"invalid gzip header",
         "invalid gzip header. Ce fichier n’est pas une archive gzip valide : choisis l’archive "
         ".img.gz de Velmora."},
        {std::string(installateur::message_identite_invalide),
         "La confirmation ou l’identité de la clé est invalide. Rebranche la clé puis appuie sur "
         "« Actualiser » pour la choisir de nouveau."},
        // Les autres restent tels quels, qu'ils disent déjà quoi faire ou non.
        {std::string(elevation::message_droits_refuses),
         std::string(elevation::message_droits_refuses)},
        {"La demande de droits administrateur a expiré.",
         "La demande de droits administrateur a expiré."},
        {"invalid gzip header (suite)", "invalid gzip header (suite)"},
        {"", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(refus_avec_conseil(c.recu), c.montre) << c.recu;
}

TEST(Conseils, DroitsRefusesSelonLeSysteme) {
    const std::string_view premiere = "Les droits administrateur n’ont pas été accordés.";
    EXPECT_TRUE(elevation::message_droits_refuses.starts_with(premiere));
    EXPECT_TRUE(elevation::message_droits_refuses_windows.starts_with(premiere));
    EXPECT_EQ(elevation::message_droits_refuses_windows.find("PolicyKit"), std::string::npos);
    EXPECT_EQ(elevation::message_droits_refuses_windows.find("Linux"), std::string::npos);
    EXPECT_NE(elevation::message_droits_refuses.find("PolicyKit"), std::string::npos);
}

TEST(Conseils, InventaireUneLignePuisLeSysteme) {
    const std::string ligne =
        "La liste des clés USB n’a pas pu être établie. Appuie sur « Actualiser » pour réessayer.";
    EXPECT_EQ(inventaire_avec_conseil("powershell.exe : Get-Disk : Accès refusé.\nLigne 2"),
              ligne + "\npowershell.exe : Get-Disk : Accès refusé.\nLigne 2");
    EXPECT_EQ(inventaire_avec_conseil(""), ligne);
}

TEST(Conseils, MessagesDuChemin) {
    const std::string introuvable =
        ". Vérifie le chemin ou choisis l’archive .img.gz avec « Parcourir ».";
    const std::string somme = ". Place le fichier .sha256 dans le même dossier que l’archive.";
    const struct {
        ConstatChemin constat;
        std::optional<std::string> message;
    } cas[] = {
        {{}, std::nullopt},
        {{EtatFichier::absent, EtatFichier::ordinaire, "No such file or directory (os error 2)",
          ""},
         "L’image est introuvable ou illisible à ce chemin (No such file or directory (os error "
         "2))" +
             introuvable},
        // L'image manque : on ne parle pas de la somme.
        {{EtatFichier::absent, EtatFichier::absent, "", "x"},
         "L’image est introuvable ou illisible à ce chemin" + introuvable},
        {{EtatFichier::pas_ordinaire, EtatFichier::ordinaire, "", ""},
         "Le chemin de l’image ne désigne pas un fichier. Choisis l’archive .img.gz elle-même."},
        {{EtatFichier::ordinaire, EtatFichier::absent, "", "Accès refusé. (os error 5)"},
         "La somme .sha256 est introuvable ou illisible à côté de l’image (Accès refusé. (os "
         "error 5))" +
             somme},
        {{EtatFichier::ordinaire, EtatFichier::pas_ordinaire, "", ""},
         "La somme .sha256 à côté de l’image n’est pas un fichier. Place le fichier .sha256 de "
         "l’archive dans le même dossier."},
    };
    for (const auto& c : cas) EXPECT_EQ(message_chemin(c.constat), c.message);
}

std::string texte(const fs::path& p) {
    return reinterpret_cast<const char*>(p.u8string().c_str());
}

TEST(Conseils, ConstatSurDeVraisFichiers) {
    soutien::DossierTemporaire dossier;
    const fs::path image = dossier / "velmora-amd64.img.gz";
    const auto constat = [&](const fs::path& p) { return constater_chemin(depuis_utf8(texte(p))); };
    auto c = constat(image);
    EXPECT_EQ(c.image, EtatFichier::absent);
    EXPECT_FALSE(c.detail_image.empty());
    std::ofstream(image) << "x";
    c = constat(image);
    EXPECT_EQ(c.image, EtatFichier::ordinaire);
    EXPECT_EQ(c.somme, EtatFichier::absent);
    fs::create_directory(dossier / "velmora-amd64.img.gz.sha256");
    // Un dossier : Windows refuse déjà de l'ouvrir, Linux l'ouvre et voit qu'il n'est pas un
    // fichier ; refusé dans les deux cas.
    EXPECT_NE(constat(image).somme, EtatFichier::ordinaire);
    fs::remove(dossier / "velmora-amd64.img.gz.sha256");
    std::ofstream(dossier / "velmora-amd64.img.gz.sha256") << "0 velmora-amd64.img.gz\n";
    EXPECT_FALSE(message_chemin(constat(image)));
    EXPECT_NE(constat(dossier.chemin()).image, EtatFichier::ordinaire);
}

}  // namespace

namespace essai {
namespace {

const disques::Disque cle = disque("PhysicalDrive2", "Flash Disk", 16'008'609'792);

// Le contrôle tourne sur son fil ; son résultat ouvre le dialogue ou devient la ligne d'erreur.
TEST(ControleDuChemin, AvantLeDialogue) {
    Banc banc;
    Faux faux;
    auto constat = std::make_shared<ConstatChemin>();
    auto vus = std::make_shared<std::vector<std::string>>();
    Taches t = faux.taches();
    t.constat_chemin = [constat, vus](ChaineSysteme chemin) {
        vus->push_back(chemin.octets);
        return *constat;
    };
    Application app(std::move(t), faux.reveil(), " image.img.gz");
    faux.inventaire->fournir(std::vector{cle});
    ASSERT_TRUE(banc.jusqua(app, [&] { return !app.inventaire; }));
    banc.cliquer(app, texte_disque(cle));
    constat->image = EtatFichier::absent;
    banc.cliquer(app, "Préparer l’installation");
    ASSERT_TRUE(banc.jusqua(app, [&] { return !app.controle; }));
    banc.image(app);
    EXPECT_FALSE(app.confirmation_ouverte);
    ASSERT_TRUE(app.erreur);
    EXPECT_TRUE(app.erreur->starts_with("L’image est introuvable")) << *app.erreur;
    EXPECT_TRUE(banc.vu().trouver(*app.erreur));
    // Le chemin tel que tapé, blancs compris, comme l'installation le recevrait.
    EXPECT_EQ(*vus, std::vector<std::string>{" image.img.gz"});
    // Corrigé : le dialogue s'ouvre et la ligne du chemin s'en va.
    *constat = {};
    banc.cliquer(app, "Préparer l’installation");
    ASSERT_TRUE(banc.jusqua(app, [&] { return app.confirmation_ouverte; }));
    EXPECT_FALSE(app.erreur);
    faux.fermer();
}

}  // namespace
}  // namespace essai
}  // namespace velmora::interface
