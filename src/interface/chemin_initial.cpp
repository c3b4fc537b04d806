// Le chemin de l'image proposé à l'ouverture de la fenêtre.
#include "interface/application.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/processus.hpp"

namespace velmora::interface {

std::string chemin_par_defaut(const std::optional<ChaineSysteme>& executable) {
    constexpr std::string_view nom = "velmora-amd64.img.gz";
    const ChaineSysteme relatif = plateforme::joindre_chemin(depuis_utf8("dist/image-usb"), nom);
    if (plateforme::est_fichier_ordinaire(relatif)) return utf8_avec_remplacement(relatif.octets);
    if (executable) {
        if (auto dossier = plateforme::dossier_parent(*executable)) {
            const ChaineSysteme voisin = plateforme::joindre_chemin(*dossier, nom);
            if (plateforme::est_fichier_ordinaire(voisin))
                return utf8_avec_remplacement(voisin.octets);
        }
    }
    return {};
}

std::string chemin_par_defaut() {
    auto executable = plateforme::chemin_executable();
    return chemin_par_defaut(executable ? std::optional(*executable) : std::nullopt);
}

}  // namespace velmora::interface
