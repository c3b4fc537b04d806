// L'installateur élevé : une demande reçue, la clé vérifiée, l'image écrite, tout rapporté.
#pragma once

#include <string_view>

#include "commun/resultat.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::installateur {

// `--interne` : le texte de la demande qui suit l'option.
Succes executer_installateur(std::string_view texte_demande,
                             plateforme::AccesPeripheriques& acces = plateforme::acces_systeme());

}  // namespace velmora::installateur
