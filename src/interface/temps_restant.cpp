#include "interface/temps_restant.hpp"

#include <cmath>

namespace velmora::interface {

namespace {

constexpr auto fenetre_mesure = std::chrono::seconds(5);
constexpr auto silence_initial = std::chrono::seconds(2);

double secondes(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long arrondi(double valeur, long pas) {
    return std::lround(valeur / static_cast<double>(pas)) * pas;
}

}  // namespace

std::string texte_temps_restant(double s) {
    long total;
    if (s < 57.5)
        total = std::max(5L, arrondi(s, 5));
    else if (s < 600)
        total = arrondi(s, 10);
    else
        total = arrondi(s, 60);
    const long h = total / 3600, min = total % 3600 / 60, sec = total % 60;
    std::string t = "environ ";
    if (h > 0)
        t += std::to_string(h) + " h " + (min < 10 ? "0" : "") + std::to_string(min) + " min";
    else if (min > 0) {
        t += std::to_string(min) + " min";
        if (sec) t.append(" ").append(std::to_string(sec)).append(" s");
    } else
        t += std::to_string(sec) + " s";
    return t + " restantes";
}

void TempsRestant::noter(const std::string& libelle, float fraction, Instant maintenant) {
    if (libelle != libelle_ || mesures_.empty()) {
        libelle_ = libelle;
        debut_ = maintenant;
        mesures_.clear();
    }
    mesures_.emplace_back(maintenant, fraction);
    // Garder une mesure plus ancienne que la fenêtre, pour qu'elle couvre 5 s entières.
    while (mesures_.size() > 2 && maintenant - mesures_[1].first >= fenetre_mesure)
        mesures_.pop_front();
}

void TempsRestant::oublier() {
    libelle_.clear();
    mesures_.clear();
}

std::optional<std::string> TempsRestant::texte(Instant maintenant) const {
    if (mesures_.size() < 2 || maintenant - debut_ < silence_initial) return std::nullopt;
    const auto& [t0, f0] = mesures_.front();
    const auto& [t1, f1] = mesures_.back();
    const double duree = secondes(t1 - t0);
    if (!(f1 > f0) || duree <= 0 || !(f1 < 1.0f)) return std::nullopt;
    const double vitesse = (f1 - f0) / duree;
    const double reste = (1.0 - f1) / vitesse - secondes(maintenant - t1);
    return texte_temps_restant(std::max(0.0, reste));
}

}  // namespace velmora::interface
