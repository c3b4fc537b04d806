// Les disques vus par le noyau Linux : sysfs pour l'inventaire, mountinfo et swaps pour ce que
// le système utilise. Les racines sont des paramètres : les tests lisent de faux arbres.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "disques/disques.hpp"

namespace velmora::disques {

struct RacinesNoyau {
    std::filesystem::path sys = "/sys";
    std::filesystem::path proc = "/proc";
};

// Une ligne de mountinfo : le périphérique (« 8:17 ») et le point de montage, décodé.
struct Montage {
    std::string numero;
    std::string point;
    friend bool operator==(const Montage&, const Montage&) = default;
};
std::vector<Montage> lire_montages(std::string_view mountinfo);
// Les noms du noyau (« sdb2 », « dm-1 ») des périphériques de /proc/swaps ; les fichiers
// d'échange n'y figurent pas.
std::vector<std::string> lire_swaps(std::string_view swaps);

// Disques entiers sous USB, de taille non nulle, inscriptibles, ni loop, RAM, device-mapper
// ou MD, et sans rien de monté à /, /boot, /boot/efi, /usr ou /var ni d'échange en service
// (le disque, ses partitions, ou ce qui est bâti dessus). Par nom du noyau.
Resultat<std::vector<Disque>> lister_disques_linux(const RacinesNoyau& racines = {});

// « /dev/ » puis un nom du noyau, sans autre barre.
bool est_chemin_disque_linux(std::string_view identifiant);

// Les points de montage du disque et de ses partitions, le dernier monté d'abord.
Resultat<std::vector<std::string>> points_de_montage(std::string_view nom,
                                                     const RacinesNoyau& racines = {});

// Disques de sysfs, volumes : les points de montage, disque brut : le nœud /dev du disque entier.
class SourceNoyau final : public SourceDisques {
  public:
    explicit SourceNoyau(RacinesNoyau racines = {}) : racines_(std::move(racines)) {}
    Resultat<std::vector<Disque>> lister() override;
    Resultat<ChaineSysteme> chemin_disque(const Disque& disque) override;
    Resultat<std::vector<std::string>> volumes(const Disque& disque) override;
    Resultat<ChaineSysteme> chemin_volume(std::string_view volume) override;
    // La partition qui ne se démonte pas, ou la clé tenue par un programme, nommées.
    Echec refus_demontage(std::string_view volume, Echec refus) override;
    Echec refus_disque(const Disque& disque, Echec refus) override;

  private:
    RacinesNoyau racines_;
};

}  // namespace velmora::disques
