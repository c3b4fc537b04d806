// Inventaire des disques USB éligibles, et accès exclusif à la clé choisie.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/enregistrements.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::disques {

// Un service Storage bloqué ne doit figer ni la fenêtre ni l'installateur.
inline constexpr std::chrono::seconds delai_inventaire{120};

// Les disques USB éligibles, dans l'ordre de la requête ; vide n'est pas un échec.
Resultat<std::vector<Disque>> lister_disques();

// La même chose avec d'autres réglages (les tests raccourcissent le délai, ou nomment un
// programme absent).
struct ReglagesInventaire {
    std::chrono::milliseconds delai = delai_inventaire;
    std::optional<ChaineSysteme> programme;  // powershell.exe du système quand vide
};
Resultat<std::vector<Disque>> lister_disques(const ReglagesInventaire& reglages);

// Les lignes retenues (chemin non vide, taille non nulle), dans leur ordre, en disques.
std::vector<Disque> retenir_disques(const std::vector<Entree>& entrees);

// Le numéro de « PhysicalDriveN » : des chiffres, un « + » permis devant, sur 32 bits.
std::optional<std::uint32_t> lire_numero_disque(std::string_view identifiant);
// « \\?\Volume{…36 signes…}\ » ou « \\.\X: ».
bool est_chemin_volume(std::string_view chemin);

// Les volumes verrouillés et démontés, puis le disque brut. Le détruire ferme tout, le disque
// brut d'abord, puis les volumes dans l'ordre de la liste.
struct AccesExclusif {
    std::vector<std::unique_ptr<plateforme::Volume>> volumes;
    std::unique_ptr<plateforme::Peripherique> disque_physique;

    AccesExclusif() = default;
    AccesExclusif(AccesExclusif&&) noexcept = default;
    AccesExclusif& operator=(AccesExclusif&& autre) noexcept;
    ~AccesExclusif();
    void fermer();
};

// Qui dresse l'inventaire neuf : `lister_disques` pour le système, un autre pour les tests ou
// Linux.
using Inventaire = std::function<Resultat<std::vector<Disque>>()>;
// La clé est encore dans un inventaire neuf, identique en tout, à secteurs de
// `secteur_requis` octets. Le seul contrôle d'identité de la clé.
Succes verifier_cle_selectionnee(const Disque& disque, const Inventaire& inventaire);
// La même chose avec l'inventaire du système.
Succes verifier_cle_selectionnee(const Disque& disque);

// Un volume qu'un programme garde ouvert (explorateur, indexation, antivirus) refuse le
// verrou : il est redemandé toutes les `intervalle_verrou` pendant `patience_verrou`.
inline constexpr std::chrono::milliseconds patience_verrou{5000};
inline constexpr std::chrono::milliseconds intervalle_verrou{250};
// Ajouté au texte du système quand le verrou est refusé jusqu'au bout.
inline constexpr std::string_view conseil_verrou =
    " Ferme les fenêtres et les programmes qui utilisent la clé, puis recommence.";
// Un volume ou le disque brut qu'un autre programme tient sans le partager : le conseil suit
// le texte du système. Tout autre échec reste tel quel.
Echec conseiller_si_occupe(Echec e);
// Le verrou d'un volume ouvert, redemandé ainsi ; le refus final garde le texte du système
// suivi du conseil.
Succes verrouiller_patiemment(plateforme::AccesPeripheriques& acces, plateforme::Volume& volume);

Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque,
                                             plateforme::AccesPeripheriques& acces);
// La même chose avec une autre vérification d'identité que l'inventaire (tests).
using Verification = std::function<Succes(const Disque&)>;
Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque,
                                             plateforme::AccesPeripheriques& acces,
                                             const Verification& verifier);

}  // namespace velmora::disques
