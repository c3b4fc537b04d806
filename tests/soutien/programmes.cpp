#include "soutien/programmes.hpp"

#include <algorithm>

#include "soutien/environnement_piege.hpp"

namespace velmora::soutien {

::testing::AssertionResult lance_depuis_le_systeme(const AppelRecu& appel) {
    const auto attendu = powershell_attendu();
    if (appel.modules != attendu.modules) {
        return ::testing::AssertionFailure()
               << "PSModulePath « " << appel.modules.value_or("(absent)") << " », attendu « "
               << attendu.modules << " »";
    }
    if (appel.dossier != attendu.dossier) {
        return ::testing::AssertionFailure() << "dossier de travail « " << appel.dossier
                                             << " », attendu « " << attendu.dossier << " »";
    }
    for (const auto& nom : appel.environnement) {
        for (const auto piegee : variables_piegees) {
            if (nom == piegee) {
                return ::testing::AssertionFailure() << "variable de profileur transmise : " << nom;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult temoins_transmis(const AppelRecu& appel) {
    for (const auto temoin : variables_temoins) {
        if (std::find(appel.environnement.begin(), appel.environnement.end(), temoin) ==
            appel.environnement.end()) {
            return ::testing::AssertionFailure() << "témoin absent : " << temoin;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::soutien
