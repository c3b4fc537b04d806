// L'installateur lancé par pkexec lit l'image et sa somme avec les droits de l'utilisateur qui
// l'a demandé : ce que cet utilisateur ne peut pas lire, l'installateur ne le lit pas non plus.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/image.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "soutien/archives.hpp"
#include "soutien/dossier_temporaire.hpp"
#include "soutien/fichiers_speciaux.hpp"

namespace {

using namespace velmora;
using namespace velmora::soutien;
namespace fs = std::filesystem;

std::string message(const ChaineSysteme& chemin) {
    auto r = image::verifier_image(chemin);
    return r ? std::string("réussite") : r.message();
}

// PKEXEC_UID posée le temps de l'objet.
class Pkexec {
  public:
    explicit Pkexec(const std::string& uid) {
        plateforme::definir_variable_environnement("PKEXEC_UID", ChaineSysteme{uid});
    }
    ~Pkexec() { plateforme::definir_variable_environnement("PKEXEC_UID", std::nullopt); }
};

TEST(VerifierImageLinux, LanceParPkexecLitCommeLUtilisateur) {
    if (!comme_nobody([] { return std::string(); })) GTEST_SKIP() << "il faut les droits root";
    DossierTemporaire dossier;
    // nobody traverse le dossier ; seuls les droits des deux fichiers changent d'un cas à l'autre.
    fs::permissions(dossier.chemin(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    const auto a = ecrire_archive(dossier.chemin(), ModeleImage{});
    const auto lisible = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read;
    const auto root_seul = fs::perms::owner_read | fs::perms::owner_write;
    // Le groupe root (0) n'est pas celui de nobody : root garde ses groupes, pas l'emprunt.
    const auto groupe_root = fs::perms::owner_read | fs::perms::group_read;
    struct Cas {
        const char* nom;
        fs::perms image;
        fs::perms somme;
        bool refuse;
    };
    const std::vector<Cas> cas = {
        {"tout est lisible", lisible, lisible, false},
        {"image à root seul", root_seul, lisible, true},
        {"somme à root seul", lisible, root_seul, true},
        {"image au seul groupe root", groupe_root, lisible, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fs::permissions(a.chemin, c.image);
        fs::permissions(a.somme(), c.somme);
        std::string par_pkexec;
        {
            GroupeRootSupplementaire groupe;
            ASSERT_TRUE(groupe.actif());
            Pkexec pkexec("65534");
            par_pkexec = message(a.systeme());
        }
        if (!c.refuse) {
            EXPECT_EQ(par_pkexec, "réussite");
            continue;
        }
        EXPECT_NE(par_pkexec.find(plateforme::texte_erreur_systeme(13)), std::string::npos)
            << par_pkexec;
        // Le message même que nobody obtient avec --verifier.
        EXPECT_EQ(comme_nobody([&] { return message(a.systeme()); }), par_pkexec);
        // Les droits de root reviennent aussitôt : sans pkexec, root lit tout.
        EXPECT_EQ(message(a.systeme()), "réussite");
    }
}

TEST(VerifierImageLinux, PkexecUidInconnu) {
    if (!comme_nobody([] { return std::string(); })) GTEST_SKIP() << "il faut les droits root";
    DossierTemporaire dossier;
    const auto a = ecrire_archive(dossier.chemin(), ModeleImage{});
    const std::string inconnu =
        "Place la somme .sha256 à côté de l’image (L’utilisateur qui a demandé l’installation "
        "est inconnu du système (PKEXEC_UID).).";
    for (const std::string uid : {"", "abc", "-1", "65534x", "4294967295", "3999999999"}) {
        Pkexec pkexec(uid);
        EXPECT_EQ(message(a.systeme()), inconnu) << uid;
    }
}

}  // namespace
