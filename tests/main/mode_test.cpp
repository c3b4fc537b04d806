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

namespace velmora {
namespace {

// Une fenêtre qui ne démarre pas : son message sur l'erreur standard toujours, et dans une
// boîte quand il n'y a pas de console pour le montrer.
TEST(Mode, EchecDeLaFenetreVuSansConsole) {
    const std::string echec_gl =
        "L’interface n’a pas pu démarrer (WGL: The driver does not "
        "appear to support OpenGL).";
    struct Cas {
        bool console;
        bool demarre;
        std::vector<std::string> boites;
    };
    const Cas cas[] = {
        {true, false, {}},
        {false, false, {echec_gl}},
        {true, true, {}},
        {false, true, {}},
    };
    for (const auto& c : cas) {
        std::vector<std::string> boites;
        const auto r = mode_fenetre({[&]() -> Succes {
                                         if (c.demarre) return {};
                                         return echec(echec_gl);
                                     },
                                     [&] { return c.console; },
                                     [&](std::string_view m) { boites.emplace_back(m); }});
        EXPECT_EQ(r.ok(), c.demarre) << c.console;
        if (!c.demarre) {
            EXPECT_EQ(r.message(), echec_gl);
        }
        EXPECT_EQ(boites, c.boites) << "console " << c.console << ", démarre " << c.demarre;
    }
}

}  // namespace
}  // namespace velmora
