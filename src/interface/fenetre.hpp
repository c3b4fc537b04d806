// La coquille GLFW et OpenGL 3 de la fenêtre.
#pragma once

#include <functional>
#include <string>

#include "commun/resultat.hpp"
#include "interface/application.hpp"

namespace velmora::interface {

// En points, à multiplier par l'échelle : en deçà, le panneau défile.
constexpr int largeur_minimale = 470, hauteur_minimale = 475;

// Appelé après chaque mise à jour ; seuls les programmes d'essai en donnent un.
using Pilote = std::function<void(Application&, Cadre&)>;

Succes ouvrir_fenetre(Taches taches, std::string chemin_initial, Pilote pilote = {});

}  // namespace velmora::interface
