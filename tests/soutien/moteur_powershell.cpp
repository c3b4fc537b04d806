// Ces tests mènent le chemin PowerShell (faux powershell.exe), quel que soit le système : le
// moteur est choisi avant le premier test.
#include <gtest/gtest.h>

#include "plateforme/moteur.hpp"

namespace {

class MoteurPowershell : public ::testing::Environment {
  public:
    void SetUp() override {
        velmora::plateforme::choisir_moteur(velmora::plateforme::Moteur::powershell);
    }
};

[[maybe_unused]] const auto* const enregistre =
    ::testing::AddGlobalTestEnvironment(new MoteurPowershell);

}  // namespace
