#include "plateforme/bureau.hpp"

namespace velmora::plateforme {

// fonts-dejavu-core : toutes les lettres des textes, ’ et · compris.
FichiersPolices polices_systeme() {
    const std::string d = "/usr/share/fonts/truetype/dejavu/";
    return {.texte = {{d + "DejaVuSans.ttf"}},
            .gras = {{d + "DejaVuSans-Bold.ttf"}},
            .chasse_fixe = {{d + "DejaVuSansMono-Bold.ttf"}, {d + "DejaVuSansMono.ttf"}}};
}

}  // namespace velmora::plateforme
