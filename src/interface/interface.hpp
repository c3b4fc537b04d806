// La fenêtre de l'application.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commun/resultat.hpp"
#include "disques/disques.hpp"
#include "disques/ejection.hpp"
#include "elevation/elevation.hpp"

namespace velmora::interface {

// Le sélecteur de fichiers : le chemin choisi ; rien si l'utilisateur annule ; un message s'il
// ne peut pas s'ouvrir. Bloque jusqu'à la fermeture du dialogue.
using Selecteur = std::function<Resultat<std::optional<std::string>>()>;

// Ce que la fenêtre demande au système : l'inventaire, le sélecteur, le lanceur, l'éjection.
struct PartiesSysteme {
    disques::SourceDisques& source;
    Selecteur selecteur;
    elevation::Lanceur lanceur;
    disques::Ejection ejection;
};

// Ouvre la fenêtre et rend la main quand elle est fermée.
Succes lancer_fenetre(const PartiesSysteme& parties);

}  // namespace velmora::interface
