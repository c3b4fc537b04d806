// Découpe en lignes les octets du canal, reçus par morceaux dans un tampon de 8192 octets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::elevation {

inline constexpr std::size_t taille_tampon_canal = 8192;

struct Ligne {
    std::string octets;  // jusqu'au LF compris, ou jusqu'à la fin du flux ; vide à la fin
    bool trop_longue = false;
};

// Un seul tampon pour la ligne du nonce et les événements : ce qui est arrivé avec le nonce
// n'est pas perdu. Ne touche à aucune connexion : l'appelant lit, le lecteur découpe.
class LecteurLignes {
  public:
    explicit LecteurLignes(std::size_t longueur_max) : longueur_max_(longueur_max) {}

    // Une ligne n'est plus acceptée au-delà de `longueur_max` octets sans son LF.
    void borner(std::size_t longueur_max) { longueur_max_ = longueur_max; }

    // La prochaine ligne complète, la dernière à la fin du flux (vide s'il n'y a plus rien),
    // ou rien tant qu'il faut d'autres octets.
    std::optional<Ligne> prendre_ligne();

    // Où recevoir les octets suivants ; seulement quand `prendre_ligne` a rendu rien.
    std::span<std::uint8_t> a_remplir() { return tampon_; }
    // `n` octets reçus dans `a_remplir()` ; 0 : l'autre bout a fermé.
    void recus(std::size_t n);

  private:
    std::size_t longueur_max_;
    std::array<std::uint8_t, taille_tampon_canal> tampon_{};
    std::size_t debut_ = 0;
    std::size_t fin_ = 0;
    bool fin_flux_ = false;
    std::string ligne_;
};

}  // namespace velmora::elevation
