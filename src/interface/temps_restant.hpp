// Le temps restant d'une étape de l'installation, estimé sur ses dernières fractions.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace velmora::interface {

using Instant = std::chrono::steady_clock::time_point;

// "environ 1 min 20 s restantes" : par 5 s sous la minute, par 10 s jusqu'à 10 minutes, par
// minute au-delà.
std::string texte_temps_restant(double secondes);

class TempsRestant {
  public:
    // Chaque progression reçue ; un autre libellé commence une nouvelle étape.
    void noter(const std::string& libelle, float fraction, Instant maintenant);
    void oublier();
    // Rien pendant les 2 premières secondes d'une étape, ni tant que rien n'avance.
    std::optional<std::string> texte(Instant maintenant) const;

  private:
    std::string libelle_;
    Instant debut_{};
    std::deque<std::pair<Instant, float>> mesures_;  // les dernières secondes seulement
};

}  // namespace velmora::interface
