// Canal de contrôle, côté fenêtre : l'écoute, son nonce, et le relais des événements de
// l'installateur.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "commun/adresse.hpp"
#include "commun/annulation.hpp"
#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "elevation/lecteur_lignes.hpp"
#include "installateur/demande.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::elevation {

struct CanalOuvert {
    plateforme::Ecouteur ecouteur;
    AdresseSocket adresse;  // 127.0.0.1 et le port choisi par le système
    std::string nonce;      // 24 octets du hasard en Base64 URL sans remplissage
};

Resultat<CanalOuvert> ouvrir_canal();

// Ce que la boucle dit à la règle d'attente, à chaque tour.
struct TourAttente {
    // Une connexion du bon pair est acceptée et son nonce en cours de lecture : le délai de
    // consentement ne court plus pendant ce temps.
    bool pair_en_lecture = false;
};

// Appelée à chaque tour d'attente : rien pour attendre encore, un message pour finir. Se fait
// d'une fonction qui prend le tour, ou d'une fonction sans argument qui l'ignore.
class RegleAttente {
  public:
    using Fonction = std::function<std::optional<std::string>(const TourAttente&)>;
    RegleAttente() = default;
    template <class F>
    requires std::is_invocable_r_v<std::optional<std::string>, F&, const TourAttente&> RegleAttente(
        F f)
        : f_(std::move(f)) {}
    template <class F>
    requires(std::is_invocable_r_v<std::optional<std::string>, F&> &&
             !std::is_invocable_v<F&, const TourAttente&>) RegleAttente(F f)
        : f_([f = std::move(f)](const TourAttente&) mutable { return f(); }) {}

    std::optional<std::string> operator()(const TourAttente& tour) const { return f_(tour); }

  private:
    Fonction f_;
};

// Le temps du canal et de son attente ; les tests le remplacent pour ne pas l'attendre.
class Horloge {
  public:
    virtual ~Horloge() = default;
    virtual std::chrono::steady_clock::time_point maintenant() = 0;
    virtual void dormir(std::chrono::milliseconds duree) = 0;
};
Horloge& horloge_systeme();

// Pour chaque connexion acceptée, vrai quand le processus à l'autre bout peut parler sur le
// canal. Examine un lot de connexions d'un coup (un seul relevé du système), ou se fait d'une
// fonction qui en examine une seule.
class ControlePair {
  public:
    using Lot = std::function<std::vector<bool>(std::span<const plateforme::Connexion* const>)>;
    ControlePair() = default;
    template <class F>
    requires std::is_invocable_r_v<bool, F&, const plateforme::Connexion&> ControlePair(F f)
        : lot_([f = std::move(f)](std::span<const plateforme::Connexion* const> lot) mutable {
              std::vector<bool> admis;
              for (const auto* c : lot) admis.push_back(f(*c));
              return admis;
          }) {}
    static ControlePair par_lot(Lot lot) {
        ControlePair c;
        c.lot_ = std::move(lot);
        return c;
    }

    explicit operator bool() const { return static_cast<bool>(lot_); }
    std::vector<bool> operator()(std::span<const plateforme::Connexion* const> lot) const {
        return lot_(lot);
    }

  private:
    Lot lot_;
};

// Le pair d'une vue du système : l'identité attendue ; ou, quand le système montre un
// processus vivant qu'il ne laisse pas ouvrir (un autre compte), le nonce seul fait la preuve.
bool pair_admis(const plateforme::VuePair& vue, const plateforme::IdentitePair& attendue);
// Le pair dont le système donne l'identité `attendue` (voir plateforme::identite_pair).
ControlePair pair_d_identite(plateforme::IdentitePair attendue);
// L'installateur lancé par l'élévation : notre exécutable sous Windows, root sous POSIX.
ControlePair pair_installateur();

struct OptionsCanal {
    ControlePair pair;           // vide : pair_installateur()
    Horloge* horloge = nullptr;  // rien : horloge_systeme()
    // Levée : la boucle finit à son prochain tour (au plus ~200 ms), toutes connexions fermées,
    // avec le message d'annulation. Vide : jamais annulée.
    PartAnnulation annulation;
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
// Acceptations par lot, examinées d'un seul relevé du système ; les lots se suivent jusqu'à ce
// que l'écoute soit vide, sans dormir entre eux.
inline constexpr std::size_t acceptations_par_tour = 64;
// Au-delà, un déluge cède la place à la règle d'attente et à l'annulation, puis reprend.
inline constexpr std::chrono::milliseconds duree_acceptations_max{100};
// Le plus long sommeil sur une connexion prouvée qui se tait : l'annulation est vue après.
inline constexpr std::chrono::milliseconds attente_lecture_max{100};

inline constexpr std::string_view message_interrompu =
    "L’écriture a été interrompue. Recommence l’installation avant d’utiliser la clé.";
inline constexpr std::string_view message_ligne_trop_longue =
    "L’installateur a envoyé une ligne trop longue. Recommence l’installation avant d’utiliser "
    "la clé.";

}  // namespace velmora::elevation
