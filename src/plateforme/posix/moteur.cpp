#include <atomic>

#include "plateforme/plateforme.hpp"

namespace velmora::plateforme {

namespace {
std::atomic<Moteur>& moteur_actif() {
    static std::atomic<Moteur> moteur{Moteur::noyau_linux};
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
