// Comportements du faux powershell.exe pour l'élévation : le consentement accordé, refusé, ou
// une invite laissée sans réponse.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace faux {

// `consentement` : "accorde" lance `executable` (sinon VELMORA_EXECUTABLE) avec --interne et
// VELMORA_DEMANDE, attend sa fin et rend son code ; "refuse" rend 1 aussitôt ; "attente" bat
// dans `battements` toutes les 50 ms jusqu'à ce qu'on l'arrête (2 minutes au plus), puis rend 1.
int consentir(const std::map<std::string, std::string>& appel,
              const std::filesystem::path& battements);

}  // namespace faux
