// Lancement de l'installateur avec les droits administrateur, et suivi de ses événements.
#pragma once

#include <string>

#include "commun/canal.hpp"
#include "commun/texte.hpp"
#include "disques/disque.hpp"
#include "installateur/demande.hpp"

namespace velmora::elevation {

// Fil de l'installation : tous les événements, puis un seul événement final, sur `evenements`.
void tache_installation(ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements);

}  // namespace velmora::elevation
