#include <windows.h>
#include <winioctl.h>

#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"
#include "plateforme/windows/chaines.hpp"
#include "plateforme/windows/poignee.hpp"

namespace velmora::plateforme {

namespace {

class VolumeWindows final : public Volume {
  public:
    windows::Poignee poignee;  // la fermer libère le verrou
};

Succes controler(Volume& volume, DWORD code) {
    auto* v = dynamic_cast<VolumeWindows*>(&volume);
    if (v == nullptr) return echec("Ce volume n’a pas été ouvert par le système.");
    DWORD octets = 0;
    if (!::DeviceIoControl(v->poignee.h, code, nullptr, 0, nullptr, 0, &octets, nullptr)) {
        return echec_derniere_erreur();
    }
    return {};
}

class AccesWindows final : public AccesPeripheriques {
    Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme& chemin) override {
        auto v = std::make_unique<VolumeWindows>();
        v->poignee.h =
            ::CreateFileW(windows::vers_utf16(chemin.octets).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (!v->poignee.ok()) return echec_derniere_erreur();
        return std::unique_ptr<Volume>(std::move(v));
    }
    Succes verrouiller(Volume& volume) override { return controler(volume, FSCTL_LOCK_VOLUME); }
    Succes demonter(Volume& volume) override { return controler(volume, FSCTL_DISMOUNT_VOLUME); }
    Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme& chemin) override {
        // Mêmes paramètres que les volumes : lecture et écriture, partagé, OPEN_EXISTING.
        auto f = ouvrir_lecture_ecriture(chemin);
        if (!f) return f.echec();
        return std::unique_ptr<Peripherique>(std::make_unique<Fichier>(std::move(*f)));
    }
};

}  // namespace

AccesPeripheriques& acces_systeme() {
    static AccesWindows acces;
    return acces;
}

}  // namespace velmora::plateforme
