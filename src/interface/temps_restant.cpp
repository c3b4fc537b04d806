#include "interface/temps_restant.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "image/image.hpp"

namespace velmora::interface {

namespace {

constexpr auto fenetre_mesure = std::chrono::seconds(10);
constexpr std::size_t mesures_min = 11;
constexpr auto silence_initial = std::chrono::seconds(2);
constexpr auto intervalle_revue = std::chrono::seconds(1);
// Un écart de plus au décompte, à chaque revue : assez pour rattraper une estimation qui
// change de base (la relecture mesurée), assez peu pour ne jamais sauter aux yeux.
constexpr double ecart_max = 3.0;

double secondes(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long arrondi(double valeur, long pas) {
    return std::lround(valeur / static_cast<double>(pas)) * pas;
}

}  // namespace

std::string texte_temps_restant(double s) {
    if (!(s >= 2.5)) return "quelques secondes restantes";
    long total;
    if (s < 57.5)
        total = arrondi(s, 5);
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

std::string texte_debit(double octets_par_seconde) {
    char tampon[64];
    const double mo = std::max(0.0, octets_par_seconde) / 1e6;
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, mo, std::chars_format::fixed, 1);
    std::string texte(tampon, fin.ptr);
    std::replace(texte.begin(), texte.end(), '.', ',');
    return texte + " Mo/s";
}

void TempsRestant::noter(const std::string& libelle, float fraction, std::uint64_t octets,
                         Instant maintenant) {
    if (libelle != libelle_ || mesures_.empty()) {
        libelle_ = libelle;
        debut_ = maintenant;
        mesures_.clear();
        etape_ = libelle == image::libelle_ecriture    ? Etape::ecriture
                 : libelle == image::libelle_relecture ? Etape::relecture
                                                       : Etape::autre;
    }
    octets_ = octets;
    mesures_.emplace_back(maintenant, static_cast<double>(fraction));
    // La fenêtre couvre 10 s entières et au moins 10 intervalles : sur une clé lente, quelques
    // pourcents seulement donneraient un débit au gré d'un bloc plus lent.
    while (mesures_.size() > mesures_min && maintenant - mesures_[1].first >= fenetre_mesure)
        mesures_.pop_front();
}

void TempsRestant::oublier() {
    *this = TempsRestant();
}

std::optional<double> TempsRestant::debit_mesure(Instant maintenant) const {
    if (mesures_.size() < 2 || maintenant - debut_ < silence_initial || octets_ == 0)
        return std::nullopt;
    const auto& [t0, f0] = mesures_.front();
    const auto& [t1, f1] = mesures_.back();
    const double duree = secondes(t1 - t0);
    if (!(f1 > f0) || duree <= 0) return std::nullopt;
    return (f1 - f0) * static_cast<double>(octets_) / duree;
}

std::optional<Estimation> TempsRestant::estimation(Instant maintenant) {
    if (etape_ == Etape::autre) return std::nullopt;
    const double ecoule = secondes(maintenant - instant_affichee_);
    if (affichee_ && ecoule < secondes(intervalle_revue)) return affichee_;
    const auto debit = debit_mesure(maintenant);
    if (!debit) {
        // Début de la relecture, pas encore mesurée : le décompte continue.
        if (!affichee_) return std::nullopt;
        affichee_->secondes = std::max(0.0, affichee_->secondes - ecoule);
        instant_affichee_ = maintenant;
        return affichee_;
    }
    const double f = std::clamp(mesures_.back().second, 0.0, 1.0);
    const double octets = static_cast<double>(octets_);
    double brut = (1.0 - f) * octets / *debit;
    if (etape_ == Etape::ecriture) brut += octets / *debit;
    brut = std::max(0.0, brut - secondes(maintenant - mesures_.back().first));
    double s = brut;
    if (affichee_) {
        const double prevu = affichee_->secondes - ecoule;
        s = std::clamp(brut, prevu - ecart_max, prevu + ecart_max);
    }
    affichee_ = Estimation{*debit, std::max(0.0, s)};
    instant_affichee_ = maintenant;
    return affichee_;
}

std::optional<std::string> TempsRestant::texte(Instant maintenant) {
    const auto e = estimation(maintenant);
    if (!e)
        dernier_texte_.reset();
    else
        dernier_texte_ = texte_debit(e->debit) + " · " + texte_temps_restant(e->secondes);
    return dernier_texte_;
}

}  // namespace velmora::interface
