// Deux bouts d'une vraie connexion TCP sur la boucle locale, et un lecteur qui recueille tout.
#pragma once

#include <string>
#include <thread>
#include <utility>

#include "plateforme/reseau.hpp"

namespace velmora::soutien {

struct PaireConnexions {
    plateforme::Connexion client;   // le bout qui se connecte
    plateforme::Connexion serveur;  // le bout accepté
};

PaireConnexions paire_connexions();

// Lit sur un fil jusqu'à la fermeture par l'autre bout ; `finir` rend tout ce qui a été reçu.
class Recueil {
  public:
    explicit Recueil(plateforme::Connexion connexion);
    ~Recueil();
    std::string finir();

  private:
    plateforme::Connexion connexion_;
    std::string recu_;
    std::thread fil_;
};

}  // namespace velmora::soutien
