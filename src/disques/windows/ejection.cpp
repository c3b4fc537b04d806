#include "disques/ejection.hpp"
#include "disques/windows/ejection.hpp"
#include "plateforme/branchements.hpp"

namespace velmora::disques {

Resultat<std::string> ejecter_cle_windows(
    const Disque& disque, const std::function<Succes(std::string_view)>& ejecter_interface) {
    // L'empreinte est « Path:UniqueId » ; un chemin d'interface n'a pas de deux-points.
    const auto deux_points = disque.empreinte.find(':');
    if (deux_points == 0 || deux_points == std::string::npos)
        return echec_ejection("chemin du périphérique inconnu");
    auto fait = ejecter_interface(std::string_view(disque.empreinte).substr(0, deux_points));
    if (!fait) return fait.echec();
    return std::string(message_cle_ejectee);
}

Resultat<std::string> ejecter_cle_windows(const Disque& disque) {
    return ejecter_cle_windows(disque, plateforme::ejecter_interface_disque);
}

}  // namespace velmora::disques
