// Les scripts PowerShell, textes constants : les données variables n'y entrent que par
// l'environnement (VELMORA_NUMERO), jamais par le texte lui-même.
#pragma once

#include <string_view>

namespace velmora::disques {

// clang-format off
// Les disques USB effaçables : ni démarrage, ni système, ni hors ligne, ni lecture seule.
inline constexpr std::string_view script_inventaire = R"ps(
        $ErrorActionPreference = 'Stop'
        [Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)
        $disques = @(Get-Disk | Where-Object { $_.BusType -eq 'USB' -and !$_.IsBoot -and !$_.IsSystem -and !$_.IsOffline -and !$_.IsReadOnly } | Select-Object Number,FriendlyName,Size,LogicalSectorSize,Path,UniqueId)
        ConvertTo-Json -InputObject $disques -Compress
    )ps";

// Les volumes du disque VELMORA_NUMERO, triés et sans doublon.
inline constexpr std::string_view script_volumes = R"ps(
        $ErrorActionPreference = 'Stop'
        [Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)
        $disque = Get-Disk -Number ([uint32]$env:VELMORA_NUMERO)
        if ($disque.BusType -ne 'USB' -or $disque.IsBoot -or $disque.IsSystem) { throw 'Disque système ou non USB' }
        $volumes = @()
        if ($disque.PartitionStyle -ne 'RAW' -and $disque.NumberOfPartitions -gt 0) {
            $partitions = @(Get-Partition -DiskNumber $disque.Number)
            if ($partitions.Count -ne $disque.NumberOfPartitions) { throw 'Inventaire incomplet' }
            foreach ($partition in $partitions) {
                if ($partition.IsBoot -or $partition.IsSystem) { throw 'Partition système' }
                $guid = @($partition.AccessPaths | Where-Object { $_ -like '\\?\Volume{*' })
                if ($guid.Count -gt 0) { $volumes += $guid }
                elseif ($partition.DriveLetter -match '^[A-Z]$') { $volumes += ('\\.\' + $partition.DriveLetter + ':') }
                elseif ($partition.AccessPaths.Count -gt 0) { throw 'Point de montage sans identifiant de volume' }
            }
        }
        $volumes = @($volumes | Sort-Object -Unique)
        ConvertTo-Json -InputObject $volumes -Compress
    )ps";
// clang-format on

}  // namespace velmora::disques
