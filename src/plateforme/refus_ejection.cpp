#include "plateforme/branchements.hpp"

namespace velmora::plateforme {

std::string raison_refus_ejection(std::uint32_t veto, std::string_view nom) {
    // PNP_VetoPendingClose (2), WindowsApp (3), WindowsService (4), OutstandingOpen (5).
    const bool utilisee = veto >= 2 && veto <= 5;
    std::string raison = utilisee ? "un programme ou un service l’utilise encore"
                                  : "refusé par le système, motif " + std::to_string(veto);
    if (!nom.empty()) raison += " : " + std::string(nom);
    return raison;
}

}  // namespace velmora::plateforme
