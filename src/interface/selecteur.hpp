// Le dialogue d'ouverture de fichier de Windows Forms, emprunté par PowerShell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"

namespace velmora::interface {

// Le chemin choisi ; rien si l'utilisateur annule ou si PowerShell ne rend rien ; un message
// si PowerShell ne peut pas être lancé. Bloque jusqu'à la fermeture du dialogue.
Resultat<std::optional<std::string>> choisir_image();

// Texte constant, rien n'y est inséré.
inline constexpr std::string_view script_selecteur =
    "\n"
    "            [Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)\n"
    "            Add-Type -AssemblyName System.Windows.Forms\n"
    "            $dialogue = New-Object System.Windows.Forms.OpenFileDialog\n"
    "            $dialogue.Filter = 'Image Velmora (*.img.gz)|*.img.gz'\n"
    "            if ($dialogue.ShowDialog() -eq 'OK') { $dialogue.FileName }\n"
    "        ";

}  // namespace velmora::interface
