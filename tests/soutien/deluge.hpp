// Un déluge de connexions sur la boucle locale, par d'autres processus : ce que peut faire un
// autre utilisateur de la machine pendant qu'une installation attend son installateur.
#pragma once

#include <chrono>
#include <vector>

#include "commun/adresse.hpp"

namespace velmora::soutien {

class Deluge {
  public:
    // `clients` processus, d'un autre compte (uid 65534) quand ce processus est root ; chacun
    // ouvre au plus `connexions` connexions vers `adresse`, pendant au plus `duree`, en garde
    // 64 ouvertes et ferme la plus ancienne. Ils s'arrêtent d'eux-mêmes quand plus personne
    // n'écoute.
    Deluge(const AdresseSocket& adresse, int clients, std::chrono::milliseconds duree,
           long connexions);
    ~Deluge();  // arrête et recueille les clients encore là
    Deluge(const Deluge&) = delete;
    Deluge& operator=(const Deluge&) = delete;

    bool possible() const { return !clients_.empty(); }
    bool autre_compte() const { return autre_compte_; }
    // Attend la fin des clients ; les connexions établies par chacun.
    std::vector<long> attendre();

  private:
    std::vector<int> clients_;  // propre au système : PID et tube de chaque client
    std::vector<int> tubes_;
    bool autre_compte_ = false;
};

}  // namespace velmora::soutien
