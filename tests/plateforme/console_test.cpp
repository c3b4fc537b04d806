#include <gtest/gtest.h>

#include "plateforme/console.hpp"

namespace velmora::plateforme {
namespace {

// Le nombre de processus attachés à la console, tel que GetConsoleProcessList le rend.
TEST(Console, QuitteeSeulementQuandElleNAQueNous) {
    struct Cas {
        std::uint32_t attaches;
        bool quittee;
        const char* situation;
    };
    for (const Cas& c : {Cas{0, false, "pas de console, ou appel en échec"},
                         Cas{1, true, "console créée pour nous : Explorateur, Start-Process"},
                         Cas{2, false, "lancé depuis cmd.exe ou PowerShell"},
                         Cas{3, false, "console partagée par plusieurs programmes"}}) {
        EXPECT_EQ(console_a_soi_seul(c.attaches), c.quittee) << c.situation;
    }
}

}  // namespace
}  // namespace velmora::plateforme
