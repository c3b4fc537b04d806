// Canal de contrôle, côté fenêtre : l'écoute, son nonce, et le relais des événements de
// l'installateur.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commun/adresse.hpp"
#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "elevation/lecteur_lignes.hpp"
#include "installateur/demande.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::elevation {

struct CanalOuvert {
    plateforme::Ecouteur ecouteur;
    AdresseSocket adresse;  // 127.0.0.1 et le port choisi par le système
    std::string nonce;      // 24 octets du hasard en Base64 URL sans remplissage
};

Resultat<CanalOuvert> ouvrir_canal();

// Appelée à chaque tour d'attente : rien pour attendre encore, un message pour finir.
using RegleAttente = std::function<std::optional<std::string>()>;

// Le temps du canal et de son attente ; les tests le remplacent pour ne pas l'attendre.
class Horloge {
  public:
    virtual ~Horloge() = default;
    virtual std::chrono::steady_clock::time_point maintenant() = 0;
    virtual void dormir(std::chrono::milliseconds duree) = 0;
};
Horloge& horloge_systeme();

// Vrai quand le processus à l'autre bout d'une connexion acceptée peut parler sur le canal.
using ControlePair = std::function<bool(const plateforme::Connexion&)>;
// Le pair dont le système donne l'identité `attendue` (voir plateforme::identite_pair).
ControlePair pair_d_identite(plateforme::IdentitePair attendue);
// L'installateur lancé par l'élévation : notre exécutable sous Windows, root sous POSIX.
ControlePair pair_installateur();

struct OptionsCanal {
    ControlePair pair;           // vide : pair_installateur()
    Horloge* horloge = nullptr;  // rien : horloge_systeme()
};

// Attend l'installateur, vérifie son pair et son nonce, et relaie ses événements jusqu'à
// l'événement final. Les connexions en attente sont lues côte à côte, sans jamais attendre
// l'une d'elles ; la règle d'attente passe à chaque tour. L'écoute est fermée au retour.
Succes suivre_canal(plateforme::Ecouteur ecouteur, std::string_view nonce,
                    Emetteur<installateur::Evenement>& evenements, const RegleAttente& regle,
                    const OptionsCanal& options = {});

// Bornes du canal.
inline constexpr std::size_t longueur_ligne_max = 1 << 20;
// La ligne du nonce : 32 caractères et quelques blancs ; au-delà d'un tampon, ce n'en est pas une.
inline constexpr std::size_t longueur_ligne_nonce_max = taille_tampon_canal;
// Un tour d'attente : un essai d'acceptation, une lecture de chaque connexion, la règle.
inline constexpr std::chrono::milliseconds attente_entre_essais{150};
// Le temps total laissé à une connexion pour montrer son nonce, depuis son acceptation.
inline constexpr std::chrono::milliseconds delai_nonce{2000};
// Connexions gardées en attente de leur nonce ; la plus ancienne cède sa place à la nouvelle.
inline constexpr std::size_t connexions_en_attente_max = 16;
// Acceptations par tour : un déluge de connexions ne retient pas la règle d'attente.
inline constexpr std::size_t acceptations_par_tour = 64;

inline constexpr std::string_view message_interrompu =
    "L’écriture a été interrompue. Recommence l’installation avant d’utiliser la clé.";
inline constexpr std::string_view message_ligne_trop_longue =
    "L’installateur a envoyé une ligne trop longue. Recommence l’installation avant d’utiliser "
    "la clé.";

}  // namespace velmora::elevation
