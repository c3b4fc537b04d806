#include "commun/canal.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

TEST(Canal, OrdreEtFermeture) {
    auto [emetteur, recepteur] = creer_canal<int>();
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

TEST(Canal, EnvoiSansRecepteurEchoue) {
    auto canal = creer_canal<std::string>();
    auto emetteur = std::move(canal.first);
    { auto r = std::move(canal.second); }
    EXPECT_FALSE(emetteur.envoyer("perdu"));
}

TEST(Canal, CopieDEmetteurGardeLeCanalOuvert) {
    auto [emetteur, recepteur] = creer_canal<int>();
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
