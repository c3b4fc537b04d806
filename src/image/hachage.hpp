// SHA-256 calculé sur un fil d'aide pendant que l'appelant lit le bloc suivant.
// Des tampons tournent : mémoire constante, empreinte dans l'ordre des blocs. Ils sont
// alignés sur une page : une lecture directe du disque peut s'y faire.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "plateforme/peripherique.hpp"
#include "plateforme/sha256.hpp"

namespace velmora::image {

class HachageEnFond {
  public:
    // `nombre` tampons tournent ; tampon() rend celui du bloc confié `nombre` appels plus
    // tôt, fini.
    explicit HachageEnFond(std::size_t taille_tampon, std::size_t nombre = 2);
    ~HachageEnFond();  // attend le fil, même sans finir()
    HachageEnFond(const HachageEnFond&) = delete;
    HachageEnFond& operator=(const HachageEnFond&) = delete;

    // Le prochain tampon à remplir, dès que le fil ne le lit plus.
    std::span<std::uint8_t> tampon();
    // Confie au fil les `n` premiers octets du tampon rendu par tampon().
    void hacher(std::size_t n);
    // Attend les blocs confiés et rend l'empreinte de l'ensemble.
    std::array<std::uint8_t, 32> finir();

  private:
    void boucle();
    bool libres() const;  // sous le verrou

    std::vector<plateforme::TamponAligne> tampons_;
    std::vector<std::size_t> tailles_;
    std::vector<char> occupes_;
    std::size_t courant_ = 0;
    std::deque<std::size_t> file_;
    bool arret_ = false;
    std::mutex verrou_;
    std::condition_variable signal_;
    plateforme::Sha256 sha_;
    std::thread fil_;  // dernier : démarre quand tout le reste existe
};

}  // namespace velmora::image
