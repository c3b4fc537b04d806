#include <cstdlib>

#include "soutien/systeme.hpp"

namespace velmora::soutien {

void definir_variable(const std::string& nom, const std::optional<std::string>& valeur) {
    // _putenv_s change aussi l'environnement de Win32, que lit GetTempPathW ; "" la retire.
    ::_putenv_s(nom.c_str(), valeur ? valeur->c_str() : "");
}

}  // namespace velmora::soutien
