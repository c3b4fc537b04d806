// Le dialogue d'ouverture de fichier de Windows Forms, emprunté par PowerShell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"

namespace velmora::interface {

// Le chemin choisi ; rien si l'utilisateur annule ou si PowerShell ne rend rien ; un message
// si PowerShell ne peut pas être lancé. Bloque jusqu'à la fermeture du dialogue.
Resultat<std::optional<std::string>> choisir_image_powershell();

}  // namespace velmora::interface
