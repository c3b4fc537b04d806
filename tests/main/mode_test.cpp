// Le choix du mode, sans rien lancer : seules les quatre formes d'appel choisissent un mode.
#include "main/mode.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Mode, QuatreFormesEtLUsage) {
    struct Cas {
        std::vector<std::string> arguments;
        Mode mode;
    };
    const Cas cas[] = {
        {{}, Mode::Fenetre},
        {{"--lister"}, Mode::Lister},
        {{"--verifier", "a.img.gz"}, Mode::Verifier},
        {{"--verifier", ""}, Mode::Verifier},
        {{"--interne", "eyJ9"}, Mode::Interne},
        {{""}, Mode::Usage},
        {{"--lister", "x"}, Mode::Usage},
        {{"--verifier"}, Mode::Usage},
        {{"--interne"}, Mode::Usage},
        {{"--verifier", "a", "b"}, Mode::Usage},
        {{"--LISTER"}, Mode::Usage},
        {{"--lister="}, Mode::Usage},
        {{std::string("--lister\0", 9)}, Mode::Usage},
        {{"a.img.gz", "--verifier"}, Mode::Usage},
    };
    for (const auto& c : cas) {
        std::vector<ChaineSysteme> arguments;
        for (const auto& a : c.arguments) arguments.push_back(ChaineSysteme{a});
        EXPECT_EQ(choisir_mode(arguments), c.mode) << testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace velmora
