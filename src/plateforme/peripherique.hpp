// Un bloc positionnable, et les tampons alignés de la lecture directe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "commun/resultat.hpp"

namespace velmora::plateforme {

// Un bloc positionnable : fichier ordinaire, disque brut, ou faux disque de test.
class Peripherique {
  public:
    virtual ~Peripherique() = default;
    // Place la position à l'octet absolu `position`.
    virtual Succes positionner(std::uint64_t position) = 0;
    // Lit au plus `tampon.size()` octets ; 0 à la fin.
    virtual Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) = 0;
    // Écrit au plus `donnees.size()` octets ; 0 quand plus rien n'est accepté.
    virtual Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) = 0;
    // Vide les caches du système jusqu'au support.
    virtual Succes vider() = 0;
    // Lectures suivantes depuis le support, sans le cache du système (vrai), ou de nouveau
    // par le cache (faux). Rend vrai quand les lectures contournent désormais le cache ;
    // faux quand le support ou le système ne le permet pas, et rien ne change alors.
    // En lecture directe, les tampons doivent venir de TamponAligne.
    virtual bool lecture_directe(bool /*activer*/) { return false; }
    // Disque brut : le système relit sa table de partitions. Sans effet ailleurs.
    virtual Succes actualiser_partitions() { return {}; }
    // Après un échec ou une opération qui n'a rien pris : vrai quand le périphérique a
    // disparu (clé retirée), d'après la dernière erreur ou ce qu'en dit le système.
    virtual bool support_disparu() { return false; }
};

// Tampon aligné sur une page (4 096 octets), rempli de zéros : ce que demande une lecture
// directe (adresse, taille et position multiples du secteur).
class TamponAligne {
  public:
    static constexpr std::size_t alignement = 4096;
    explicit TamponAligne(std::size_t taille);
    TamponAligne(TamponAligne&& autre) noexcept;
    TamponAligne& operator=(TamponAligne&& autre) noexcept;
    ~TamponAligne();
    std::span<std::uint8_t> octets() const { return {donnees_, taille_}; }

  private:
    std::uint8_t* donnees_ = nullptr;
    std::size_t taille_ = 0;
};

// Lecture exacte : "failed to fill whole buffer" si le flux finit avant.
Succes lire_exact(Peripherique& p, std::span<std::uint8_t> tampon);
// Écriture complète : "failed to write whole buffer" si le support refuse la suite.
Succes ecrire_tout(Peripherique& p, std::span<const std::uint8_t> donnees);

}  // namespace velmora::plateforme
