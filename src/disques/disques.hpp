// Les disques USB éligibles, et l'accès exclusif à la clé choisie.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/disque.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::disques {

// Ce que le système dit des disques : PowerShell (windows/), le noyau Linux (linux/).
class SourceDisques {
  public:
    virtual ~SourceDisques() = default;
    // Les disques USB éligibles, dans l'ordre du système ; vide n'est pas un échec.
    virtual Resultat<std::vector<Disque>> lister() = 0;
    // Le chemin du disque brut ; un identifiant qui n'en nomme pas est refusé.
    virtual Resultat<ChaineSysteme> chemin_disque(const Disque& disque) = 0;
    // Les volumes à prendre avant le disque brut, dans l'ordre, comme le système les nomme.
    virtual Resultat<std::vector<std::string>> volumes(const Disque& disque) = 0;
    // Le chemin qui ouvre l'un de ces volumes ; un nom qui n'en est pas un est refusé.
    virtual Resultat<ChaineSysteme> chemin_volume(std::string_view volume) = 0;
    // Les refus du système pendant la prise, dits de façon que l'utilisateur puisse les suivre :
    // un volume qui ne s'ouvre pas, un volume qui ne se démonte pas, le disque brut qui ne
    // s'ouvre pas. Tels quels si la source n'en dit pas plus.
    virtual Echec refus_ouverture_volume(std::string_view /*volume*/, Echec refus) { return refus; }
    virtual Echec refus_demontage(std::string_view /*volume*/, Echec refus) { return refus; }
    virtual Echec refus_disque(const Disque& /*disque*/, Echec refus) { return refus; }
};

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

// Qui dresse l'inventaire neuf : la source du système, ou un autre pour les tests.
using Inventaire = std::function<Resultat<std::vector<Disque>>()>;
// La clé est encore dans un inventaire neuf, identique en tout, à secteurs de
// `secteur_requis` octets. Le seul contrôle d'identité de la clé.
Succes verifier_cle_selectionnee(const Disque& disque, const Inventaire& inventaire);
// La même chose avec l'inventaire de la source.
Succes verifier_cle_selectionnee(const Disque& disque, SourceDisques& source);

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

// Vérification, volumes de la source verrouillés et démontés, vérification, disque brut de la
// source ouvert, vérification. La vérification est l'inventaire de la source.
Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque, SourceDisques& source,
                                             plateforme::AccesPeripheriques& acces);
// La même chose avec une autre vérification d'identité que l'inventaire (tests).
using Verification = std::function<Succes(const Disque&)>;
Resultat<AccesExclusif> ouvrir_cle_exclusive(const Disque& disque, SourceDisques& source,
                                             plateforme::AccesPeripheriques& acces,
                                             const Verification& verifier);

}  // namespace velmora::disques
