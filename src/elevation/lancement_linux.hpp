// Le lancement de l'installateur sous Linux : par pkexec, ou directement pour root.
#pragma once

#include <string>
#include <vector>

#include "commun/resultat.hpp"
#include "plateforme/processus.hpp"

namespace velmora::elevation {

// `pkexec EXECUTABLE --interne DEMANDE`, pkexec cherché dans `dossiers` seulement ; avec
// `direct`, `EXECUTABLE --interne DEMANDE`. Sans pkexec : les droits ne sont pas accordés.
Resultat<plateforme::Processus> demarrer_linux(const ChaineSysteme& executable,
                                               const std::string& texte_demande, bool direct,
                                               const std::vector<ChaineSysteme>& dossiers);

}  // namespace velmora::elevation
