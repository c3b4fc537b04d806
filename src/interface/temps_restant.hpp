// Le débit et le temps restant de l'installation entière, estimés sur les dernières
// progressions de l'écriture puis de la relecture.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace velmora::interface {

using Instant = std::chrono::steady_clock::time_point;

// "environ 1 min 20 s restantes" : par 5 s sous la minute, par 10 s jusqu'à 10 minutes, par
// minute au-delà ; "quelques secondes restantes" tout à la fin.
std::string texte_temps_restant(double secondes);
// Mégaoctets décimaux par seconde, une décimale, virgule : "28,4 Mo/s".
std::string texte_debit(double octets_par_seconde);

struct Estimation {
    double debit = 0;     // octets par seconde de l'étape en cours
    double secondes = 0;  // jusqu'à la fin de la relecture
};

class TempsRestant {
  public:
    // Chaque progression reçue ; un autre libellé commence une nouvelle étape. `octets` : la
    // taille de l'étape quand elle en a une (0 sinon).
    void noter(const std::string& libelle, float fraction, std::uint64_t octets,
               Instant maintenant);
    void oublier();
    // Rien avant l'écriture ni pendant ses 2 premières secondes, ni tant que rien n'avance.
    // Pendant l'écriture, la relecture est comptée au débit d'écriture (la lecture d'une clé
    // n'est pas plus lente) ; pendant la relecture, à son propre débit. Revue au plus une
    // fois par seconde, et jamais de plus de quelques secondes au-delà du décompte.
    std::optional<Estimation> estimation(Instant maintenant);
    // "28,4 Mo/s · environ 1 min 10 s restantes".
    std::optional<std::string> texte(Instant maintenant);
    // Le dernier texte rendu par texte() : ce que l'écran montre.
    const std::optional<std::string>& dernier_texte() const { return dernier_texte_; }

  private:
    enum class Etape { autre, ecriture, relecture };
    std::optional<double> debit_mesure(Instant maintenant) const;
    Etape etape_ = Etape::autre;
    std::string libelle_;
    std::uint64_t octets_ = 0;
    Instant debut_{};
    std::deque<std::pair<Instant, double>> mesures_;  // les dernières secondes seulement
    std::optional<Estimation> affichee_;
    Instant instant_affichee_{};
    std::optional<std::string> dernier_texte_;
};

}  // namespace velmora::interface
