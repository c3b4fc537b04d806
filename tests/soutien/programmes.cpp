#include "soutien/programmes.hpp"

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
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::soutien
