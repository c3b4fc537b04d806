// Disques de test derrière plateforme::Peripherique : en mémoire, sur fichier creux, et
// un enrobage qui injecte des pannes. Aucun ne touche un vrai disque.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::soutien {

// Disque en mémoire de `taille` octets. Avec `capacite_reelle` plus petite : une fausse
// clé dont les adresses bouclent au-delà de sa vraie capacité (les relectures diffèrent).
// Au-delà de `taille`, une écriture n'accepte plus rien et une lecture rend 0.
class DisqueMemoire final : public plateforme::Peripherique {
  public:
    explicit DisqueMemoire(std::uint64_t taille, std::optional<std::uint64_t> capacite_reelle = {});
    Succes positionner(std::uint64_t position) override;
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override;
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override;
    Succes vider() override { return {}; }

    std::uint64_t taille() const { return taille_; }
    // Le contenu vu à travers les adresses annoncées (bouclées pour une fausse clé).
    std::vector<std::uint8_t> contenu(std::uint64_t debut, std::size_t n) const;

  private:
    std::uint64_t taille_;
    std::vector<std::uint8_t> octets_;
    std::uint64_t position_ = 0;
};

struct Pannes {
    std::optional<std::uint64_t> plein_a;     // rien n'est écrit à partir de cet octet
    std::optional<std::uint32_t> code_vider;  // vider() échoue avec ce code du système
    std::optional<std::uint32_t> code_positionner;
    std::size_t positionnement_en_echec = 0;  // rang (dès 0) du positionnement qui échoue
    std::optional<std::uint32_t> code_lire;
    std::uint64_t lire_a = 0;  // les lectures à partir de cet octet échouent
    // La `passage_ecrire`-ième écriture (dès 0) qui commence à l'octet `ecrire_a` échoue.
    std::optional<std::uint32_t> code_ecrire;
    std::uint64_t ecrire_a = 0;
    std::size_t passage_ecrire = 0;
    // Clé retirée : dès la `retrait_a`-ième écriture (dès 0), ou dès la lecture qui atteint
    // l'octet `retrait_en_lecture_a`, écritures, lectures et purges échouent toutes avec ce code.
    std::optional<std::uint32_t> code_retrait;
    std::optional<std::size_t> retrait_a;
    std::optional<std::uint64_t> retrait_en_lecture_a;
    // Retirée comme sous Linux : écritures acceptées pour 0 octet, lectures vides, sans code.
    bool retrait_muet = false;
};

// Ce que le disque a reçu, dans l'ordre : écritures (position, taille, que des zéros ?)
// et purges (taille 0, `purge` vrai).
struct Operation {
    std::uint64_t position = 0;
    std::size_t taille = 0;
    bool zeros = false;
    bool purge = false;
    bool operator==(const Operation&) const = default;
};

// Enrobe un disque, compte ses appels et injecte les pannes demandées.
class DisqueFautif final : public plateforme::Peripherique {
  public:
    DisqueFautif(plateforme::Peripherique& dessous, Pannes pannes);
    Succes positionner(std::uint64_t position) override;
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override;
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override;
    Succes vider() override;
    // Vrai une fois la clé retirée (`code_retrait`), comme le dirait le système.
    bool support_disparu() override { return retire_; }

    std::uint64_t octets_ecrits() const { return ecrits_; }
    std::size_t vidages() const { return vidages_; }
    std::size_t positionnements() const { return positionnements_; }
    // Fin de l'écriture qui est allée le plus loin.
    std::uint64_t fin_ecrite() const { return fin_ecrite_; }
    const std::vector<Operation>& journal() const { return journal_; }

  private:
    bool retrait_prevu() const { return pannes_.code_retrait || pannes_.retrait_muet; }
    plateforme::Peripherique& dessous_;
    Pannes pannes_;
    std::vector<Operation> journal_;
    std::uint64_t fin_ecrite_ = 0;
    std::size_t passages_ = 0;
    std::size_t ecritures_ = 0;
    bool retire_ = false;
    std::uint64_t position_ = 0;
    std::uint64_t ecrits_ = 0;
    std::size_t vidages_ = 0;
    std::size_t positionnements_ = 0;
};

// La règle de Windows pour un disque brut : dès que le secteur 0 écrit porte une table de
// partitions valable (MBR protecteur et GPT), toute écriture dans une de ses partitions
// échoue avec l'erreur 5 (accès refusé), jusqu'à la fermeture du disque.
class DisqueWindows final : public plateforme::Peripherique {
  public:
    explicit DisqueWindows(DisqueMemoire& dessous) : dessous_(dessous) {}
    Succes positionner(std::uint64_t position) override;
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override;
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override;
    Succes vider() override { return dessous_.vider(); }
    bool monte() const { return !partitions_.empty(); }

  private:
    void lire_table();
    DisqueMemoire& dessous_;
    std::uint64_t position_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> partitions_;  // octets [début, fin[
};

// Fichier creux de `taille` octets ouvert en lecture-écriture : un disque sur fichier.
plateforme::Fichier creer_disque_fichier(const std::filesystem::path& chemin, std::uint64_t taille);

}  // namespace velmora::soutien
