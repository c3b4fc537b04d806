#include "installateur/installateur.hpp"

// Provisoire : remplacé par l'installateur.
namespace velmora::installateur {
Succes executer_installateur(std::string_view, plateforme::AccesPeripheriques&) {
    return echec("Ce mode n’est pas encore disponible dans cette version.");
}
}  // namespace velmora::installateur
