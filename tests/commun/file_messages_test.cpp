#include "commun/file_messages.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

TEST(FileMessages, OrdreEtFermeture) {
    auto [emetteur, recepteur] = creer_file_messages<int>();
    std::optional<int> v;
    EXPECT_EQ(recepteur.prendre(v), EtatPrise::vide);
    std::thread fil([e = std::move(emetteur)]() mutable {
        for (int i = 0; i < 1000; ++i) e.envoyer(i);
    });
    fil.join();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(recepteur.prendre(v), EtatPrise::valeur);
        EXPECT_EQ(*v, i);
    }
    EXPECT_EQ(recepteur.prendre(v), EtatPrise::ferme);
}

TEST(FileMessages, EnvoiSansRecepteurEchoue) {
    auto file = creer_file_messages<std::string>();
    auto emetteur = std::move(file.first);
    { auto r = std::move(file.second); }
    EXPECT_FALSE(emetteur.envoyer("perdu"));
}

TEST(FileMessages, CopieDEmetteurGardeLaFileOuverte) {
    auto [emetteur, recepteur] = creer_file_messages<int>();
    std::optional<int> v;
    {
        Emetteur<int> copie = emetteur;
        { auto disparu = std::move(emetteur); }
        EXPECT_EQ(recepteur.prendre(v), EtatPrise::vide);
        copie.envoyer(7);
    }
    EXPECT_EQ(recepteur.prendre(v), EtatPrise::valeur);
    EXPECT_EQ(recepteur.prendre(v), EtatPrise::ferme);
}

}  // namespace
}  // namespace velmora
