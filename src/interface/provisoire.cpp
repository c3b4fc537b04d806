#include "interface/interface.hpp"

// Provisoire : remplacé par la fenêtre.
namespace velmora::interface {
Succes lancer_fenetre() {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::interface
