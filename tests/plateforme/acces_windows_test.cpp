// L'accès du système aux volumes et au disque brut de Windows, sur des fichiers ordinaires.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace {

using namespace velmora;

TEST(AccesSysteme, DisqueBrutSurUnFichierOrdinaire) {
    // Jamais un vrai périphérique : un fichier ordinaire, puis un chemin absent.
    soutien::DossierTemporaire dossier;
    { std::ofstream(dossier / "disque.img", std::ios::binary) << std::string(1024, 'x'); }
    const auto chemin = [&](const char* nom) {
        const auto u8 = (dossier / nom).u8string();
        return ChaineSysteme{std::string(u8.begin(), u8.end())};
    };
    auto disque = plateforme::acces_systeme().ouvrir_disque(chemin("disque.img"));
    ASSERT_TRUE(disque.ok()) << disque.message();
    std::uint8_t octets[4];
    ASSERT_TRUE((*disque)->positionner(1000).ok());
    ASSERT_TRUE(plateforme::lire_exact(**disque, octets).ok());
    EXPECT_EQ(octets[0], 'x');
    const auto absent = plateforme::acces_systeme().ouvrir_volume(chemin("absent"));
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.message(),
              plateforme::texte_erreur_systeme(plateforme::code_fichier_absent()));
}

}  // namespace
