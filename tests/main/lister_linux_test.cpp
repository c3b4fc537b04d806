// Le vrai velmora-usb --lister de cette machine : ne lit que sysfs et /proc, n'ouvre aucun
// disque. Aucun disque qui n'est pas sous USB n'y figure jamais (le disque virtio d'ici).
#include <gtest/gtest.h>

#include <filesystem>

#include "plateforme/processus.hpp"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

TEST(ListerLinux, AucunDisqueHorsUsb) {
    plateforme::Commande commande;
    commande.programme = depuis_utf8(VELMORA_USB_SYSTEME);
    commande.arguments = {depuis_utf8("--lister")};
    auto execution = plateforme::executer_programme(commande);
    ASSERT_TRUE(execution && execution->termine);
    const auto& fin = *execution->termine;
    EXPECT_EQ(fin.code, 0) << fin.erreur;
    EXPECT_EQ(fin.erreur, "");
    std::error_code ec;
    bool usb_ici = false;
    for (const auto& e : fs::directory_iterator("/sys/block", ec)) {
        const auto nom = e.path().filename().string();
        const auto chemin = fs::canonical(e.path(), ec).string();
        const bool usb = chemin.find("/usb") != std::string::npos;
        usb_ici = usb_ici || usb;
        if (!usb) {
            EXPECT_EQ(fin.sortie.find("/dev/" + nom + "  "), std::string::npos) << fin.sortie;
        }
    }
    if (!usb_ici) {
        EXPECT_EQ(fin.sortie, "Aucun disque USB éligible.\n");
    }
}

}  // namespace
