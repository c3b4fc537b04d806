#include <unistd.h>

#include "plateforme/processus.hpp"

namespace velmora::plateforme {

bool est_administrateur() {
    return ::geteuid() == 0;
}

}  // namespace velmora::plateforme
