// Les codes de Windows qui disent une clé retirée ou tenue par un autre programme.
#include <gtest/gtest.h>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"

namespace velmora::plateforme {
namespace {

TEST(ErreursWindows, CleRetireeOuOccupee) {
    struct Cas {
        std::uint32_t code;
        bool disparu, occupe;
        const char* nom;
    };
    for (const Cas& c :
         {Cas{1167, true, false, "ERROR_DEVICE_NOT_CONNECTED"},
          Cas{433, true, false, "ERROR_NO_SUCH_DEVICE"}, Cas{21, true, false, "ERROR_NOT_READY"},
          Cas{2, true, false, "ERROR_FILE_NOT_FOUND"},
          Cas{32, false, true, "ERROR_SHARING_VIOLATION"},
          Cas{33, false, true, "ERROR_LOCK_VIOLATION"}, Cas{5, false, false, "ERROR_ACCESS_DENIED"},
          Cas{19, false, false, "ERROR_WRITE_PROTECT"}, Cas{23, false, false, "ERROR_CRC"}}) {
        EXPECT_EQ(code_support_disparu(c.code), c.disparu) << c.nom;
        EXPECT_EQ(code_occupe(c.code), c.occupe) << c.nom;
    }
    EXPECT_TRUE(code_occupe(code_partage_refuse()));
    const auto e = echec_systeme(1167);
    EXPECT_EQ(e.code_systeme, 1167u);
    EXPECT_EQ(e.message, texte_erreur_systeme(1167));
}

}  // namespace
}  // namespace velmora::plateforme
