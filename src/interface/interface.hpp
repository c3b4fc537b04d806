// La fenêtre de l'application.
#pragma once

#include "commun/resultat.hpp"

namespace velmora::interface {

// Ouvre la fenêtre et rend la main quand elle est fermée.
Succes lancer_fenetre();

}  // namespace velmora::interface
