#include <unistd.h>

#include <cerrno>
#include <vector>

#include "plateforme/chemins.hpp"
#include "plateforme/erreurs.hpp"

namespace velmora::plateforme {

Resultat<ChaineSysteme> chemin_pour_installateur(const ChaineSysteme& chemin) {
    if (!chemin.octets.empty() && chemin.octets.front() == '/') return chemin;
    std::vector<char> tampon(4096);
    while (::getcwd(tampon.data(), tampon.size()) == nullptr) {
        if (errno != ERANGE) {
            return echec("Le dossier courant est introuvable (" + texte_derniere_erreur() +
                         "). Donne le chemin complet de l’image.");
        }
        tampon.resize(tampon.size() * 2);
    }
    // Aucune normalisation : le nom reste tel que tapé, blancs compris.
    return joindre_chemin({tampon.data()}, chemin.octets);
}

}  // namespace velmora::plateforme
