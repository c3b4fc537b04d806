// Les refus d'éjection de Windows, tels que l'utilisateur les lit.
#include <gtest/gtest.h>

#include "plateforme/branchements.hpp"

namespace velmora::plateforme {
namespace {

TEST(RefusEjection, ProgrammeQuiTientLaCleDitCommeTel) {
    struct Cas {
        std::uint32_t veto;
        const char* nom;
        const char* attendu;
    };
    const Cas cas[] = {
        {5, R"(\Device\HarddiskVolume7)",
         R"(un programme ou un service l’utilise encore : \Device\HarddiskVolume7)"},
        {3, "explorer.exe", "un programme ou un service l’utilise encore : explorer.exe"},
        {4, "", "un programme ou un service l’utilise encore"},
        {2, "", "un programme ou un service l’utilise encore"},
        {1, "", "refusé par le système, motif 1"},
        {12, "", "refusé par le système, motif 12"},
        {6, "USB\\VID_0781", "refusé par le système, motif 6 : USB\\VID_0781"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.veto);
        EXPECT_EQ(raison_refus_ejection(c.veto, c.nom), c.attendu);
    }
}

}  // namespace
}  // namespace velmora::plateforme
