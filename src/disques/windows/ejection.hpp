// L'éjection de la clé sous Windows, par le chemin d'interface de son disque.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"
#include "disques/disque.hpp"

namespace velmora::disques {

// Une `Ejection` : `ejecter_interface` reçoit le Path de l'empreinte (les tests y mettent un
// faux) ; celle du système sans lui.
Resultat<std::string> ejecter_cle_windows(
    const Disque& disque, const std::function<Succes(std::string_view)>& ejecter_interface);
Resultat<std::string> ejecter_cle_windows(const Disque& disque);

}  // namespace velmora::disques
