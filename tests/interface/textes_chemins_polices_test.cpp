// Taille lisible, texte d'une clé, chemin initial de l'image et polices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "banc.hpp"
#include "interface/polices.hpp"
#include "plateforme/bureau.hpp"
#include "plateforme/chemins.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::interface::essai {
namespace {

namespace fs = std::filesystem;

TEST(TailleLisible, Table) {
    const std::pair<std::uint64_t, const char*> cas[] = {
        {0, "0,0 Go"},
        {950'000'000, "0,9 Go"},
        {999'999'999, "1,0 Go"},
        {7'811'891'200, "7,8 Go"},
        {15'518'924'800, "15,5 Go"},
        {123'456'789'012, "123,5 Go"},
        {18'446'744'073'709'551'615ull, "18446744073,7 Go"},
    };
    for (auto [octets, texte] : cas) EXPECT_EQ(taille_lisible(octets), texte) << octets;
}

TEST(TexteDisque, SeparateursPointMedian) {
    EXPECT_EQ(texte_disque(disque("PhysicalDrive2", "Flash Disk", 16'008'609'792)),
              "Flash Disk · PhysicalDrive2 · 16,0 Go");
}

void creer_fichier(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

std::string texte(const fs::path& p) {
    return p.u8string().empty() ? "" : reinterpret_cast<const char*>(p.u8string().c_str());
}

// Le dossier courant change le temps d'un test, puis revient.
class CheminParDefaut : public ::testing::Test {
  protected:
    soutien::DossierTemporaire dossier;
    fs::path avant = fs::current_path();
    fs::path travail = dossier / "travail";
    fs::path programme = dossier / "programme";
    void SetUp() override {
        fs::create_directories(travail);
        fs::create_directories(programme);
        fs::current_path(travail);
    }
    void TearDown() override { fs::current_path(avant); }
    std::optional<ChaineSysteme> executable() const {
        return depuis_utf8(texte(programme / "velmora-usb.exe"));
    }
    ChaineSysteme relatif() const {
        return plateforme::joindre_chemin(depuis_utf8("dist/image-usb"), "velmora-amd64.img.gz");
    }
};

TEST_F(CheminParDefaut, AucunCandidat) {
    EXPECT_EQ(chemin_par_defaut(executable()), "");
    EXPECT_EQ(chemin_par_defaut(std::nullopt), "");
}

TEST_F(CheminParDefaut, LeRelatifAvantCeluiDeLExecutable) {
    creer_fichier(travail / "dist" / "image-usb" / "velmora-amd64.img.gz");
    creer_fichier(programme / "velmora-amd64.img.gz");
    EXPECT_EQ(chemin_par_defaut(executable()), relatif().octets);
}

TEST_F(CheminParDefaut, ACoteDeLExecutable) {
    creer_fichier(programme / "velmora-amd64.img.gz");
    EXPECT_EQ(chemin_par_defaut(executable()), texte(programme / "velmora-amd64.img.gz"));
    EXPECT_EQ(chemin_par_defaut(std::nullopt), "");
    // Un exécutable sans dossier parent ne donne pas de candidat.
    EXPECT_EQ(chemin_par_defaut(depuis_utf8("velmora-usb")), "");
}

TEST_F(CheminParDefaut, UnDossierNeComptePas) {
    fs::create_directories(programme / "velmora-amd64.img.gz");
    fs::create_directories(travail / "dist" / "image-usb" / "velmora-amd64.img.gz");
    EXPECT_EQ(chemin_par_defaut(executable()), "");
}

TEST(Chemins, JointureEtParent) {
    const auto joint = plateforme::joindre_chemin(depuis_utf8("dist/image-usb"), "a.img.gz");
    EXPECT_TRUE(joint.octets == "dist/image-usb/a.img.gz" ||
                joint.octets == "dist/image-usb\\a.img.gz")
        << joint.octets;
    const auto parent = plateforme::dossier_parent(joint);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->octets, "dist/image-usb");
    EXPECT_FALSE(plateforme::dossier_parent(depuis_utf8("seul")));
    EXPECT_FALSE(plateforme::est_fichier_ordinaire(depuis_utf8("n-existe-pas.img.gz")));
}

TEST(Polices, LesGlyphesDesTextesSontCharges) {
    Banc banc;
    ImFontAtlas atlas;
    const Polices p = charger_polices(atlas, plateforme::polices_systeme(), 1.0f);
    ASSERT_TRUE(atlas.IsBuilt());
    bool une_police_du_systeme = false;
    for (const auto& f : plateforme::polices_systeme().texte)
        une_police_du_systeme = une_police_du_systeme || plateforme::est_fichier_ordinaire(f);
    if (!une_police_du_systeme) GTEST_SKIP() << "aucune police du système ici";
    for (ImFont* police : {p.texte, p.fort, p.titre, p.rubrique}) {
        ASSERT_TRUE(police);
        for (ImWchar c :
             {ImWchar(0x2019), ImWchar(0x00B7), ImWchar(0x00E9), ImWchar(0x00E8), ImWchar(0x00E0)})
            EXPECT_TRUE(police->FindGlyphNoFallback(c)) << std::hex << c;
    }
    EXPECT_FLOAT_EQ(p.titre->FontSize, 30.0f);
    EXPECT_FLOAT_EQ(p.chasse_fixe->FontSize, 20.0f);
}

TEST(Polices, FichiersAbsentsOuInvalidesSansPlantage) {
    soutien::DossierTemporaire dossier;
    std::ofstream(dossier / "faux.ttf") << std::string(4096, 'z');
    std::ofstream(dossier / "tronque.ttf") << std::string("\0\1\0\0", 4) << std::string(200, '\0');
    const auto faux = depuis_utf8(texte(dossier / "faux.ttf"));
    const auto tronque = depuis_utf8(texte(dossier / "tronque.ttf"));
    const auto absent = depuis_utf8(texte(dossier / "absent.ttf"));
    Banc banc;
    for (const auto& liste : {std::vector{absent}, std::vector{faux}, std::vector{tronque}}) {
        ImFontAtlas atlas;
        plateforme::FichiersPolices f{liste, liste, liste};
        charger_polices(atlas, f, 1.0f);
        EXPECT_TRUE(atlas.IsBuilt());
        EXPECT_FALSE(atlas.Fonts.empty());
    }
}

}  // namespace
}  // namespace velmora::interface::essai

namespace velmora::interface::essai {
namespace {

TEST(Reveil, EteintPlusRienNArrive) {
    int appels = 0;
    Reveil r([&] { ++appels; });
    r.reveiller();
    r.eteindre();
    r.reveiller();
    EXPECT_EQ(appels, 1);
}

}  // namespace
}  // namespace velmora::interface::essai

namespace velmora::interface::essai {
namespace {

// Sans aucune police du système (préfixe Wine neuf), les polices de l'exécutable servent :
// chaque caractère des textes existe, et le gras reste gras.
TEST(Polices, SansPoliceDuSystemeLesPolicesIntegrees) {
    Banc banc;
    ImFontAtlas atlas;
    const Polices p = charger_polices(atlas, plateforme::FichiersPolices{}, 1.5f);
    ASSERT_TRUE(atlas.IsBuilt());
    for (ImFont* police : {p.texte, p.fort, p.titre, p.rubrique, p.chasse_fixe}) {
        ASSERT_TRUE(police);
        for (ImWchar c : {0x2019, 0x00B7, 0x00E9, 0x00E0, 0x00AB, 0x00BB, 0x2026, 0x00C9, 0xFFFD})
            EXPECT_TRUE(police->FindGlyphNoFallback(c)) << std::hex << c;
    }
    EXPECT_FLOAT_EQ(p.texte->FontSize, 16.0f * 1.5f);
    EXPECT_FLOAT_EQ(p.titre->FontSize, 30.0f * 1.5f);
    // Même taille, chasse plus large : c'est bien une police grasse.
    EXPECT_GT(p.fort->FindGlyph('M')->AdvanceX, p.texte->FindGlyph('M')->AdvanceX);
    EXPECT_FLOAT_EQ(p.chasse_fixe->FindGlyph('i')->AdvanceX,
                    p.chasse_fixe->FindGlyph('M')->AdvanceX);
}

}  // namespace
}  // namespace velmora::interface::essai
