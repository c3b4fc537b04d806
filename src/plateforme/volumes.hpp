// Les volumes d'un disque et le disque brut, vus du système ou d'un faux.
#pragma once

#include <chrono>
#include <memory>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::plateforme {

// Poignée d'un volume ouvert ; la détruire la ferme, ce qui libère son verrou.
class Volume {
  public:
    virtual ~Volume() = default;
};

// Accès aux volumes et au disque brut : le système (CreateFileW, DeviceIoControl), ou un
// faux de test qui note chaque appel.
class AccesPeripheriques {
  public:
    virtual ~AccesPeripheriques() = default;
    virtual Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme& chemin) = 0;
    virtual Succes verrouiller(Volume& volume) = 0;  // FSCTL_LOCK_VOLUME
    virtual Succes demonter(Volume& volume) = 0;     // FSCTL_DISMOUNT_VOLUME
    virtual Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme& chemin) = 0;
    // L'attente entre deux essais de verrou : un vrai sommeil, sauf dans les faux de test.
    virtual void patienter(std::chrono::milliseconds duree);
};

// L'accès réel du système. Windows : CreateFileW et DeviceIoControl. Linux : un « volume » est un
// point de montage (verrouiller ne fait rien, démonter est umount2 sans détachement paresseux) ;
// le disque brut, un chemin absolu /dev/…, est ouvert O_RDWR | O_EXCL | O_CLOEXEC | O_DIRECT,
// puis lu et écrit par tampons alignés.
AccesPeripheriques& acces_systeme();

}  // namespace velmora::plateforme
