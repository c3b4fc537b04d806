#include "plateforme/bureau.hpp"

namespace velmora::plateforme {

// Aucune barre des tâches commune aux bureaux POSIX.
std::unique_ptr<BarreDesTaches> barre_des_taches() {
    return nullptr;
}

}  // namespace velmora::plateforme
