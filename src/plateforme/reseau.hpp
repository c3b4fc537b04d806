// Connexions TCP de la boucle locale, et qui tient l'autre bout.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/adresse.hpp"
#include "commun/resultat.hpp"

namespace velmora::plateforme {

// Qui tient l'autre bout d'une connexion (voir `identite_pair`).
struct IdentitePair {
    std::string valeur;
    friend bool operator==(const IdentitePair&, const IdentitePair&) = default;
};

// Ce que le système dit du processus à l'autre bout d'une connexion de la boucle locale.
struct VuePair {
    // connu : `identite` dit qui c'est ; inaccessible : un processus vivant que ce compte ne
    // peut pas ouvrir (Windows : un autre compte) ; introuvable : socket fermée, processus
    // parti, ou système muet.
    enum class Etat { connu, inaccessible, introuvable };
    Etat etat = Etat::introuvable;
    IdentitePair identite;
};

// Connexion TCP en mode bloquant ; la détruire la ferme.
class Connexion {
  public:
    Connexion(Connexion&&) noexcept;
    Connexion& operator=(Connexion&&) noexcept;
    ~Connexion();

    // Délai de lecture ; sans valeur, une lecture attend sans limite.
    Succes delai_lecture(std::optional<std::chrono::milliseconds> delai);
    Succes delai_envoi(std::chrono::milliseconds delai);
    // Au plus `tampon.size()` octets ; 0 quand l'autre bout a fermé.
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon);
    // Comme `lire`, sans jamais attendre : rien quand aucun octet n'est encore arrivé.
    Resultat<std::optional<std::size_t>> lire_disponible(std::span<std::uint8_t> tampon);
    // Attend au plus `delai` qu'une lecture ne bloque plus (octets, fin ou erreur) : vrai alors.
    Resultat<bool> attendre_lisible(std::chrono::milliseconds delai);
    // Sans attendre ni consommer : l'autre bout a fermé (fin de flux en attente) ou réinitialisé
    // la connexion. Dans le doute (l'examen échoue), vrai.
    bool fermee_par_l_autre_bout();
    // Tout envoyer, sans tampon intermédiaire ; repris après une interruption du système.
    Succes envoyer(std::span<const std::uint8_t> donnees);
    Succes envoyer(std::string_view texte);

    struct Etat;  // propre à chaque système

  private:
    explicit Connexion(std::unique_ptr<Etat> e);
    std::unique_ptr<Etat> etat_;
    friend class Ecouteur;
    friend Resultat<Connexion> connecter(const AdresseSocket&, std::chrono::milliseconds);
    friend std::vector<VuePair> voir_pairs(std::span<const Connexion* const>);
};

// Écoute TCP non bloquante sur la boucle locale ; la détruire la ferme.
class Ecouteur {
  public:
    Ecouteur(Ecouteur&&) noexcept;
    Ecouteur& operator=(Ecouteur&&) noexcept;
    ~Ecouteur();

    Resultat<AdresseSocket> adresse_locale() const;
    // Sans attendre : rien quand aucune connexion n'est en attente. La connexion acceptée
    // est bloquante, quel que soit le mode de l'écoute. Une connexion partie avant d'être
    // acceptée (réinitialisée, interrompue) est passée : on prend la suivante.
    Resultat<std::optional<Connexion>> accepter();

    struct Etat;

  private:
    explicit Ecouteur(std::unique_ptr<Etat> e);
    std::unique_ptr<Etat> etat_;
    friend Resultat<Ecouteur> ecouter_boucle_locale();
};

// Liée à 127.0.0.1, port choisi par le système, puis passée en mode non bloquant.
Resultat<Ecouteur> ecouter_boucle_locale();
// Connexion avec un délai d'établissement ; bloquante ensuite.
Resultat<Connexion> connecter(const AdresseSocket& adresse, std::chrono::milliseconds delai);

// Qui tient l'autre bout d'une connexion de la boucle locale, selon le système : sous Windows,
// le chemin complet de l'exécutable du processus propriétaire (table TCP du système) ; sous
// POSIX, le propriétaire de sa socket, l'uid en décimal (Linux : NETLINK_SOCK_DIAG). Un échec
// quand le système ne le dit pas (socket déjà fermée, table sans propriétaire, processus
// inaccessible).
Resultat<IdentitePair> identite_pair(const Connexion& connexion);
// La même chose pour plusieurs connexions, d'un seul relevé du système : Linux, une requête
// NETLINK_SOCK_DIAG par socket ; Windows, une lecture de la table TCP (et une seconde pour
// confirmer les processus ouverts), quel que soit le nombre de connexions.
std::vector<VuePair> voir_pairs(std::span<const Connexion* const> connexions);
// Ce que montre l'installateur lancé par l'élévation : notre propre exécutable (Windows), root
// (POSIX).
Resultat<IdentitePair> identite_installateur();

}  // namespace velmora::plateforme
