// Le sélecteur de fichiers de Linux : de faux zenity et kdialog dans un faux dossier du système.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "interface/linux/selecteur.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::interface {
namespace {

namespace fs = std::filesystem;

struct Faux {
    std::string nom;
    std::string corps;
};

struct Essai {
    soutien::DossierTemporaire dossier;
    explicit Essai(const std::vector<Faux>& faux) {
        for (const auto& f : faux) {
            const auto chemin = dossier / f.nom;
            std::ofstream(chemin) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                         (dossier / (f.nom + ".journal")).string() + "'\n" +
                                         f.corps + "\n";
            fs::permissions(chemin, fs::perms::owner_all);
        }
    }
    Resultat<std::optional<std::string>> choisir() {
        return choisir_image_linux(
            {ChaineSysteme{"relatif"}, ChaineSysteme{dossier.chemin().string()}});
    }
    std::vector<std::string> arguments(const std::string& nom) {
        std::ifstream f(dossier / (nom + ".journal"));
        std::vector<std::string> r;
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    }
};

TEST(SelecteurLinux, ReponsesDesSelecteurs) {
    struct Cas {
        std::string nom;
        std::vector<Faux> faux;
        std::optional<std::string> attendu;
        std::string appele;
    };
    const std::vector<Cas> cas = {
        {"zenity choisit",
         {{"zenity", "printf '/home/moi/Été’26/velmora .img.gz\\n'"}},
         "/home/moi/Été’26/velmora .img.gz",
         "zenity"},
        {"zenity annulé", {{"zenity", "exit 1"}}, std::nullopt, "zenity"},
        {"zenity sans réponse", {{"zenity", "exit 0"}}, std::nullopt, "zenity"},
        {"zenity d'abord",
         {{"zenity", "printf '/a.img.gz\\n'"}, {"kdialog", "printf '/b.img.gz\\n'"}},
         "/a.img.gz",
         "zenity"},
        {"kdialog sinon", {{"kdialog", "printf '/b.img.gz\\n'"}}, "/b.img.gz", "kdialog"},
        {"kdialog annulé", {{"kdialog", "exit 1"}}, std::nullopt, "kdialog"},
    };
    for (const auto& c : cas) {
        Essai essai(c.faux);
        const auto r = essai.choisir();
        ASSERT_TRUE(r) << c.nom << " : " << r.message();
        EXPECT_EQ(*r, c.attendu) << c.nom;
        EXPECT_FALSE(essai.arguments(c.appele).empty()) << c.nom;
    }
}

TEST(SelecteurLinux, ArgumentsDesSelecteurs) {
    Essai zenity(std::vector<Faux>{{"zenity", "exit 1"}});
    (void)zenity.choisir();
    EXPECT_EQ(zenity.arguments("zenity"),
              (std::vector<std::string>{"--file-selection",
                                        "--file-filter=Image Velmora (*.img.gz) | *.img.gz"}));
    Essai kdialog(std::vector<Faux>{{"kdialog", "exit 1"}});
    (void)kdialog.choisir();
    const auto a = kdialog.arguments("kdialog");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], "--getopenfilename");
    EXPECT_EQ(a[2], "Image Velmora (*.img.gz)");
}

TEST(SelecteurLinux, AucunSelecteur) {
    Essai essai(std::vector<Faux>{});
    const auto r = essai.choisir();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(),
              "Le sélecteur de fichiers est indisponible (ni zenity ni kdialog n’est installé). "
              "Colle le chemin ou glisse l’image.");
}

}  // namespace
}  // namespace velmora::interface
