// Le script PowerShell de l'élévation, texte constant : le chemin de l'exécutable et la
// demande n'y entrent que par l'environnement (VELMORA_EXECUTABLE, VELMORA_DEMANDE).
#pragma once

#include <string_view>

namespace velmora::elevation {

// clang-format off
// Fenêtre cachée : la console neuve de l'installateur élevé, fermée, l'arrêterait en pleine
// écriture.
inline constexpr std::string_view script_elevation = R"ps(
            $ErrorActionPreference = 'Stop'
            $processus = Start-Process -FilePath $env:VELMORA_EXECUTABLE -Verb RunAs -WindowStyle Hidden -ArgumentList @('--interne', $env:VELMORA_DEMANDE) -PassThru -Wait
            exit $processus.ExitCode
        )ps";
// clang-format on

}  // namespace velmora::elevation
