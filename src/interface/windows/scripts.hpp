// Le script PowerShell du sélecteur de fichiers, texte constant : rien n'y est inséré.
#pragma once

#include <string_view>

namespace velmora::interface {

// clang-format off
// Le dialogue d'ouverture de Windows Forms ; le chemin choisi sur la sortie, en UTF-8.
inline constexpr std::string_view script_selecteur = R"ps(
            [Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)
            Add-Type -AssemblyName System.Windows.Forms
            $dialogue = New-Object System.Windows.Forms.OpenFileDialog
            $dialogue.Filter = 'Image Velmora (*.img.gz)|*.img.gz'
            if ($dialogue.ShowDialog() -eq 'OK') { $dialogue.FileName }
        )ps";
// clang-format on

}  // namespace velmora::interface
