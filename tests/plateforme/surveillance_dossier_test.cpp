// Le relevé d'un dossier de blocs : un signal par changement vu, aucun sans changement.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plateforme/branchements.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::plateforme {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Vrai dès que `compte` atteint `n`, au plus 5 s.
bool atteint(const std::atomic<int>& compte, int n) {
    for (int i = 0; i < 500 && compte < n; ++i) std::this_thread::sleep_for(milliseconds(10));
    return compte >= n;
}

TEST(SurveillanceDossier, ArriveeDepartEtTailleChangee) {
    soutien::DossierTemporaire d;
    fs::create_directories(d / "sda");
    std::atomic<int> signaux{0};
    auto s =
        surveiller_dossier(depuis_utf8(d.chemin().string()), milliseconds(20), [&] { ++signaux; });
    ASSERT_TRUE(s);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(signaux, 0);  // rien de changé, rien de signalé

    fs::create_directories(d / "sdb");
    ASSERT_TRUE(atteint(signaux, 1));
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(signaux, 1);  // un seul signal par changement

    // Même nom, autre capacité : une carte changée dans son lecteur.
    std::ofstream(d / "sdb" / "size") << "31250000\n";
    ASSERT_TRUE(atteint(signaux, 2));

    fs::remove_all(d / "sdb");
    ASSERT_TRUE(atteint(signaux, 3));
}

TEST(SurveillanceDossier, DetruiteElleNeSignalePlus) {
    soutien::DossierTemporaire d;
    std::atomic<int> signaux{0};
    auto s =
        surveiller_dossier(depuis_utf8(d.chemin().string()), milliseconds(10), [&] { ++signaux; });
    ASSERT_TRUE(s);
    s.reset();  // rend la main sans attendre la fin d'un intervalle long
    fs::create_directories(d / "sdc");
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(signaux, 0);
}

TEST(SurveillanceDossier, DossierAbsentSansSignal) {
    soutien::DossierTemporaire d;
    std::atomic<int> signaux{0};
    auto s = surveiller_dossier(depuis_utf8((d / "absent").string()), milliseconds(10),
                                [&] { ++signaux; });
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(signaux, 0);
}

}  // namespace
}  // namespace velmora::plateforme
