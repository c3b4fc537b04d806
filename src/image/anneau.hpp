// Blocs passés d'un fil qui les remplit à un fil qui les consomme, dans l'ordre, à travers
// un anneau de tampons alignés sur une page : mémoire constante, aucune copie.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plateforme/peripherique.hpp"

namespace velmora::image {

class Anneau {
  public:
    struct Bloc {
        std::span<std::uint8_t> octets;     // la part remplie du tampon
        std::optional<std::string> erreur;  // le remplissage a échoué : plus de bloc après
    };

    Anneau(std::size_t nombre, std::size_t taille_tampon);
    Anneau(const Anneau&) = delete;
    Anneau& operator=(const Anneau&) = delete;

    // Remplisseur : le prochain bloc libre (son tampon entier dans `octets`) ; rien après
    // arreter().
    Bloc* libre();
    void publier();  // le bloc rendu par libre() est prêt
    // Consommateur : le prochain bloc prêt, dans l'ordre ; rien après arreter().
    Bloc* plein();
    void rendre();  // le bloc rendu par plein() est libre de nouveau
    // Réveille les deux côtés : ni libre() ni plein() n'attendent plus.
    void arreter();

  private:
    std::vector<plateforme::TamponAligne> tampons_;
    std::vector<Bloc> blocs_;
    std::uint64_t publies_ = 0;
    std::uint64_t rendus_ = 0;
    bool arret_ = false;
    std::mutex verrou_;
    std::condition_variable signal_;
};

}  // namespace velmora::image
