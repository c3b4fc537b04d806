#include "main/systeme.hpp"
#include "disques/windows/ejection.hpp"
#include "disques/windows/powershell.hpp"
#include "elevation/windows/powershell.hpp"
#include "interface/windows/selecteur.hpp"

namespace velmora {

// PowerShell pour les disques, les droits et le sélecteur ; Win32 pour les volumes, le disque
// brut et l'éjection.
Systeme systeme_par_defaut() {
    static disques::SourcePowershell source;
    return {source, plateforme::acces_systeme(), elevation::lancer_par_powershell,
            interface::choisir_image_powershell,
            [](const disques::Disque& d) { return disques::ejecter_cle_windows(d); }};
}

}  // namespace velmora
