#include "plateforme/console.hpp"

namespace velmora::plateforme {

bool console_presente() {
    return true;
}

void montrer_alerte(std::string_view) {}

}  // namespace velmora::plateforme
