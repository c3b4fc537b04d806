// Chargement des polices dans l'atlas d'ImGui.
#pragma once

#include "interface/dessin.hpp"
#include "plateforme/bureau.hpp"

namespace velmora::interface {

// Tailles en points logiques, avant l'échelle de l'écran.
inline constexpr float taille_texte = 16.0f;
inline constexpr float taille_rubrique = 21.0f;
inline constexpr float taille_titre = 30.0f;
inline constexpr float taille_marque = 20.0f;

// Plages de glyphes : latin, ponctuation générale (’ U+2019), · U+00B7, U+FFFD.
const ImWchar* plages_glyphes();

// Charge les polices des fichiers donnés ; un fichier absent ou illisible laisse la police
// d'ImGui à sa place. L'atlas est construit ici : jamais d'atlas invalide ensuite.
Polices charger_polices(ImFontAtlas& atlas, const plateforme::FichiersPolices& fichiers,
                        float echelle);

}  // namespace velmora::interface
