#include <atomic>

#include "plateforme/essais.hpp"
#include "plateforme/moteur.hpp"

namespace velmora::plateforme {

// Celui du système, dans linux/ ou windows/.
Moteur moteur_par_defaut();

namespace {
std::atomic<Moteur>& moteur_actif() {
    static std::atomic<Moteur> moteur{moteur_par_defaut()};
    return moteur;
}
}  // namespace

Moteur moteur_systeme() {
    return moteur_actif().load();
}

void choisir_moteur(Moteur moteur) {
    moteur_actif().store(moteur);
}

}  // namespace velmora::plateforme
