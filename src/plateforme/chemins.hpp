// Noms de fichiers et chemins, avec les règles de chaque système.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"

namespace velmora::plateforme {

// Le dernier composant d'un chemin, tel qu'écrit (séparateurs finaux ignorés) ; rien pour
// un chemin qui finit par "." ou "..", ou qui n'a pas de nom (racine, lecteur seul).
std::optional<std::string> nom_de_fichier(const ChaineSysteme& chemin);

// Jointure avec le séparateur du système.
ChaineSysteme joindre_chemin(const ChaineSysteme& dossier, std::string_view nom);
// Le dossier parent, s'il y en a un.
std::optional<ChaineSysteme> dossier_parent(const ChaineSysteme& chemin);
// Fichier ordinaire existant (liens suivis) ; toute erreur compte comme non.
bool est_fichier_ordinaire(const ChaineSysteme& chemin);

// Le chemin de l'image tel que l'installateur élevé le trouvera : absolu (son dossier courant
// n'est pas celui de la fenêtre) et, sous Windows, sans lecteur réseau (invisible dans la
// session élevée). Sinon un message qui dit quoi faire.
Resultat<ChaineSysteme> chemin_pour_installateur(const ChaineSysteme& chemin);

// Windows : la forme « \\?\ » d'un chemin complet, que CreateFileW ouvre au-delà de MAX_PATH
// (260) même sans la clé LongPathsEnabled : « \\?\C:\… », « \\?\UNC\serveur\partage\… ».
// Un chemin déjà étendu, un chemin de périphérique « \\.\ » ou tout autre reste tel quel.
std::string forme_etendue(std::string_view complet);

// Un lecteur créé par subst n'existe que dans la session qui l'a créé : son chemin est rendu
// sur le vrai dossier. `cible` donne la cible DOS d'une lettre (QueryDosDeviceW, « \??\C:\vrai »
// pour subst), ou rien. Avant les lecteurs réseau : la cible peut en être un.
ChaineSysteme hors_lecteur_substitue(const ChaineSysteme& absolu,
                                     const std::function<std::optional<std::string>(char)>& cible);

// La décision sur les lecteurs réseau, séparée du système pour être essayée avec des faux.
struct LecteursReseau {
    std::function<bool(char lettre)> est_reseau;
    // La forme \\serveur\partage\… d'un chemin sur un lecteur réseau, ou le texte du système.
    std::function<Resultat<ChaineSysteme>(const ChaineSysteme&)> universel;
};
Resultat<ChaineSysteme> hors_lecteur_reseau(const ChaineSysteme& absolu,
                                            const LecteursReseau& lecteurs);

}  // namespace velmora::plateforme
