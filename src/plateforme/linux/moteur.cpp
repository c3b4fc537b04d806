#include "plateforme/moteur.hpp"

namespace velmora::plateforme {

Moteur moteur_par_defaut() {
    return Moteur::noyau_linux;
}

}  // namespace velmora::plateforme
