// Disques branchés ou retirés pendant que la fenêtre est ouverte, et éjection de la clé.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"

namespace velmora::plateforme {

// Tant qu'elle vit, `signaler` est appelé depuis un autre fil à chaque arrivée ou départ de
// disque vu, parfois plusieurs fois pour un seul branchement. La détruire arrête tout : plus
// aucun appel ensuite.
class SurveillanceDisques {
  public:
    virtual ~SurveillanceDisques() = default;
};

// Celle du système : Windows, notifications des interfaces de disque (WM_DEVICECHANGE) ;
// Linux, un relevé léger de /sys/block. Rien quand le système la refuse.
std::unique_ptr<SurveillanceDisques> surveiller_disques(std::function<void()> signaler);

// Relevé des entrées de `dossier` (noms et contenu de leur fichier « size ») toutes les
// `intervalle` ; `signaler` quand il diffère du précédent.
std::unique_ptr<SurveillanceDisques> surveiller_dossier(ChaineSysteme dossier,
                                                        std::chrono::milliseconds intervalle,
                                                        std::function<void()> signaler);

// Windows : éjecte le périphérique amovible qui porte le disque de ce chemin d'interface
// (« \\?\usbstor#disk&… », le Path de Get-Disk), comme « Retirer le périphérique en toute
// sécurité ». Le refus du système (un programme utilise la clé) est un échec. Ailleurs, un
// échec.
Succes ejecter_interface_disque(std::string_view chemin_interface);

// La raison d'un refus de Windows (PNP_VETO_TYPE, et le nom qu'il donne) dite à l'utilisateur :
// les refus d'un programme ou d'un service qui tient la clé ouverte sont dits comme tels.
std::string raison_refus_ejection(std::uint32_t veto, std::string_view nom);

}  // namespace velmora::plateforme
