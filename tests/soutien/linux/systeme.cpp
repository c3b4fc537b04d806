#include <cstdlib>

#include "soutien/systeme.hpp"

namespace velmora::soutien {

void definir_variable(const std::string& nom, const std::optional<std::string>& valeur) {
    if (valeur) {
        ::setenv(nom.c_str(), valeur->c_str(), 1);
    } else {
        ::unsetenv(nom.c_str());
    }
}

}  // namespace velmora::soutien
