// Le disque brut de Linux sur un fichier ordinaire, pour les tests.
#pragma once

#include <cstddef>
#include <memory>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::plateforme {

// Un fichier ordinaire lu et écrit comme le disque brut de Linux (tampons alignés, O_DIRECT si
// le système de fichiers le permet) : pour les tests, jamais un vrai périphérique.
Resultat<std::unique_ptr<Peripherique>> ouvrir_fichier_aligne(const ChaineSysteme& chemin);
// Alignement des tampons et des positions du disque brut de Linux.
inline constexpr std::size_t alignement_direct = 4096;

}  // namespace velmora::plateforme
