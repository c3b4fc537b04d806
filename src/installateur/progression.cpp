#include "installateur/progression.hpp"

#include <cmath>
#include <limits>

#include "installateur/envoi.hpp"

namespace velmora::installateur {

std::int32_t pourcentage_entier(float fraction) {
    // volatile : le produit est arrondi en simple précision avant la troncature (0,29 → 29).
    volatile float produit = 100.0f * fraction;
    const float p = produit;
    if (std::isnan(p)) return 0;
    if (p >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (p <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(p);
}

bool fenetre_partie(SuiviProgression& suivi) {
    if (!suivi.fenetre_partie && suivi.connexion != nullptr) {
        suivi.fenetre_partie = suivi.connexion->fermee_par_l_autre_bout();
    }
    return suivi.fenetre_partie;
}

void signaler_progression(SuiviProgression& suivi, std::string_view libelle, float fraction) {
    const std::int32_t p = pourcentage_entier(fraction);
    if (libelle == suivi.dernier_libelle && p == suivi.dernier_pourcentage) return;
    suivi.dernier_libelle = std::string(libelle);
    suivi.dernier_pourcentage = p;
    if (suivi.connexion == nullptr) return;
    (void)envoyer_evenement(*suivi.connexion,
                            Progression{std::string(libelle), fraction, suivi.octets});
}

}  // namespace velmora::installateur
