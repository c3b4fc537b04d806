// Le lanceur de Windows : Start-Process -Verb RunAs, par PowerShell.
#pragma once

#include <string>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "elevation/elevation.hpp"

namespace velmora::elevation {

// PowerShell, qui attend l'installateur élevé et rend son code de sortie : un `Lanceur`.
Resultat<Lancement> lancer_par_powershell(const ChaineSysteme& executable,
                                          const std::string& texte_demande);

}  // namespace velmora::elevation
