// Polices de secours dans l'exécutable : DejaVu Sans, Sans Bold et Sans Mono Bold (paquet
// fonts-dejavu-core, licence libre), réduites au latin et à la ponctuation des textes.
#pragma once

#include <cstddef>

namespace velmora::interface {

struct PoliceIntegree {
    const unsigned char* donnees;
    std::size_t taille;
};

PoliceIntegree police_integree_texte();
PoliceIntegree police_integree_gras();
PoliceIntegree police_integree_chasse_fixe();

}  // namespace velmora::interface
