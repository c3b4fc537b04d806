// Le lanceur de Linux : pkexec, ou l'installateur lancé directement pour root.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "elevation/elevation.hpp"
#include "plateforme/processus.hpp"

namespace velmora::elevation {

// `pkexec EXECUTABLE --interne DEMANDE`, pkexec cherché dans `dossiers` seulement ; avec
// `direct`, `EXECUTABLE --interne DEMANDE`. Sans pkexec : les droits ne sont pas accordés.
Resultat<plateforme::Processus> demarrer_installateur_linux(
    const ChaineSysteme& executable, const std::string& texte_demande, bool direct,
    const std::vector<ChaineSysteme>& dossiers);

// pkexec cherché dans `dossiers` ; l'installateur lancé directement quand nous avons déjà les
// droits (`administrateur` ; uid effectif 0 quand vide).
Lanceur lanceur_linux(std::vector<ChaineSysteme> dossiers = plateforme::dossiers_systeme_linux(),
                      std::optional<bool> administrateur = std::nullopt);

}  // namespace velmora::elevation
