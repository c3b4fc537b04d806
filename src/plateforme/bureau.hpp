// Ce que la fenêtre demande au bureau : polices, barre des tâches.
#pragma once

#include <memory>
#include <vector>

#include "commun/texte.hpp"

namespace velmora::plateforme {

// Fichiers de polices du système pour la fenêtre ; pour chaque rôle, les candidats dans
// l'ordre de préférence (aucun ne doit forcément exister).
struct FichiersPolices {
    std::vector<ChaineSysteme> texte;
    std::vector<ChaineSysteme> gras;
    std::vector<ChaineSysteme> chasse_fixe;  // gras de préférence : la marque est en style fort
};
FichiersPolices polices_systeme();

// L'avancement montré sur le bouton de la fenêtre dans la barre des tâches.
enum class EtatBarreDesTaches { aucun, normal, erreur };
class BarreDesTaches {
  public:
    virtual ~BarreDesTaches() = default;
    // `fraction` entre 0 et 1 ; ignorée pour `aucun`.
    virtual void montrer(EtatBarreDesTaches etat, float fraction) = 0;
};
// Celle de la fenêtre du fil appelant (Windows : ITaskbarList3) ; rien ailleurs.
std::unique_ptr<BarreDesTaches> barre_des_taches();

}  // namespace velmora::plateforme
