#include "plateforme/branchements.hpp"

namespace velmora::plateforme {

// Un relevé par seconde de /sys/block : quelques entrées lues, sans droits ni socket.
std::unique_ptr<SurveillanceDisques> surveiller_disques(std::function<void()> signaler) {
    return surveiller_dossier(depuis_utf8("/sys/block"), std::chrono::seconds(1),
                              std::move(signaler));
}

Succes ejecter_interface_disque(std::string_view) {
    return echec("L’éjection par interface de disque n’existe que sous Windows.");
}

}  // namespace velmora::plateforme
