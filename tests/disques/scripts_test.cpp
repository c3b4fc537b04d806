// Les deux scripts, octet pour octet : une ligne par élément, avec son retrait.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "disques/windows/scripts.hpp"

namespace {

// Un saut de ligne au début, chaque ligne retirée puis finie par un saut de ligne, quatre
// espaces à la fin.
std::string script(const std::vector<std::pair<int, std::string>>& lignes) {
    std::string texte = "\n";
    for (const auto& [retrait, ligne] : lignes) texte += std::string(retrait, ' ') + ligne + "\n";
    return texte + "    ";
}

TEST(Scripts, InventaireOctetPourOctet) {
    const std::string attendu = script({
        {8, "$ErrorActionPreference = 'Stop'"},
        {8, "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)"},
        {8,
         "$disques = @(Get-Disk | Where-Object { $_.BusType -eq 'USB' -and !$_.IsBoot -and "
         "!$_.IsSystem -and !$_.IsOffline -and !$_.IsReadOnly } | Select-Object "
         "Number,FriendlyName,Size,LogicalSectorSize,Path,UniqueId)"},
        {8, "ConvertTo-Json -InputObject $disques -Compress"},
    });
    EXPECT_EQ(velmora::disques::script_inventaire, attendu);
}

TEST(Scripts, VolumesOctetPourOctet) {
    const std::string attendu = script({
        {8, "$ErrorActionPreference = 'Stop'"},
        {8, "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)"},
        {8, "$disque = Get-Disk -Number ([uint32]$env:VELMORA_NUMERO)"},
        {8,
         "if ($disque.BusType -ne 'USB' -or $disque.IsBoot -or $disque.IsSystem) { throw "
         "'Disque syst\xC3\xA8me ou non USB' }"},
        {8, "$volumes = @()"},
        {8, "if ($disque.PartitionStyle -ne 'RAW' -and $disque.NumberOfPartitions -gt 0) {"},
        {12, "$partitions = @(Get-Partition -DiskNumber $disque.Number)"},
        {12,
         "if ($partitions.Count -ne $disque.NumberOfPartitions) { throw 'Inventaire "
         "incomplet' }"},
        {12, "foreach ($partition in $partitions) {"},
        {16, "if ($partition.IsBoot -or $partition.IsSystem) { throw 'Partition syst\xC3\xA8me' }"},
        {16, "$guid = @($partition.AccessPaths | Where-Object { $_ -like '\\\\?\\Volume{*' })"},
        {16, "if ($guid.Count -gt 0) { $volumes += $guid }"},
        {16,
         "elseif ($partition.DriveLetter -match '^[A-Z]$') { $volumes += ('\\\\.\\' + "
         "$partition.DriveLetter + ':') }"},
        {16,
         "elseif ($partition.AccessPaths.Count -gt 0) { throw 'Point de montage sans "
         "identifiant de volume' }"},
        {12, "}"},
        {8, "}"},
        {8, "$volumes = @($volumes | Sort-Object -Unique)"},
        {8, "ConvertTo-Json -InputObject $volumes -Compress"},
    });
    EXPECT_EQ(velmora::disques::script_volumes, attendu);
}

}  // namespace
