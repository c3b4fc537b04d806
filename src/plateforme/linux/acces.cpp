#include <fcntl.h>
#include <unistd.h>

#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/moteur.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::plateforme {

namespace {

class VolumePosix final : public Volume {
  public:
    int fd = -1;
    ~VolumePosix() override {
        if (fd >= 0) ::close(fd);
    }
};

// L'accès du chemin PowerShell hors de Windows (tests) : pas de verrou ni de démontage à la
// Windows, le chemin est seulement ouvert ; le moteur du noyau a le sien.
class AccesPosix final : public AccesPeripheriques {
    Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme& chemin) override {
        auto v = std::make_unique<VolumePosix>();
        v->fd = ::open(chemin.octets.c_str(), O_RDWR | O_CLOEXEC);
        if (v->fd < 0) return echec_derniere_erreur();
        return std::unique_ptr<Volume>(std::move(v));
    }
    Succes verrouiller(Volume&) override { return {}; }
    Succes demonter(Volume&) override { return {}; }
    Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme& chemin) override {
        auto f = ouvrir_lecture_ecriture(chemin);
        if (!f) return f.echec();
        return std::unique_ptr<Peripherique>(std::make_unique<Fichier>(std::move(*f)));
    }
};

}  // namespace

AccesPeripheriques& acces_systeme() {
    if (moteur_systeme() == Moteur::noyau_linux) return acces_noyau_linux();
    static AccesPosix acces;
    return acces;
}

}  // namespace velmora::plateforme
