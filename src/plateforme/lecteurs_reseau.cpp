// La décision commune aux deux systèmes : un chemin sur une lettre de lecteur réseau.
#include "plateforme/plateforme.hpp"

namespace velmora::plateforme {

Resultat<ChaineSysteme> hors_lecteur_reseau(const ChaineSysteme& absolu,
                                            const LecteursReseau& lecteurs) {
    const std::string& s = absolu.octets;
    const bool lettre = s.size() >= 2 && s[1] == ':' &&
                        ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
    if (!lettre || !lecteurs.est_reseau(s[0])) return absolu;
    auto universel = lecteurs.universel(absolu);
    if (universel) return universel;
    return echec("L’image est sur le lecteur réseau " + s.substr(0, 2) +
                 ", que l’installation lancée avec les droits administrateur ne voit pas (" +
                 universel.message() +
                 "). Copie l’image sur un disque local, ou donne son chemin réseau complet "
                 "(\\\\serveur\\partage\\…).");
}

}  // namespace velmora::plateforme
