#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plateforme/chemins.hpp"

namespace {

// Cas qui valent sous POSIX comme sous Windows (« / » sépare partout).
TEST(NomDeFichier, DernierComposantTelQuEcrit) {
    struct Cas {
        std::string chemin;
        std::optional<std::string> nom;
    };
    const std::vector<Cas> cas = {
        {"velmora-amd64.img.gz", "velmora-amd64.img.gz"},
        {"dist/image-usb/velmora-amd64.img.gz", "velmora-amd64.img.gz"},
        {"/tmp/VELMORA.IMG.GZ", "VELMORA.IMG.GZ"},
        {"dossier/", "dossier"},
        {"a//b//", "b"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"a/..", std::nullopt},
        {"a/.", std::nullopt},
        {"d\xff/x\xfe.gz", "x\xfe.gz"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(velmora::plateforme::nom_de_fichier({c.chemin}), c.nom) << c.chemin;
    }
}

}  // namespace
