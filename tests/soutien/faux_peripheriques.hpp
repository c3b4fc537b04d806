// Faux accès aux volumes et au disque brut : note chaque ouverture, verrou, démontage,
// attente, actualisation des partitions et fermeture, et fait échouer à la demande n'importe
// quelle ouverture, verrou, démontage ou actualisation. Les attentes sont notées, jamais dormies.
// Le disque brut est un fichier ordinaire ou une mémoire ; jamais un vrai périphérique.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"
#include "soutien/disques_faux.hpp"

namespace velmora::soutien {

class FauxAcces final : public plateforme::AccesPeripheriques {
  public:
    FauxAcces();

    // Chaque appel, dans l'ordre : "ouvrir_volume CHEMIN", "verrouiller CHEMIN",
    // "demonter CHEMIN", "fermer_volume CHEMIN", "ouvrir_disque CHEMIN", "fermer_disque CHEMIN",
    // "patienter MILLISECONDES", "actualiser_partitions CHEMIN". Un appel qui échoue est noté.
    std::vector<std::string> journal() const;
    // Les poignées encore ouvertes.
    std::size_t ouvertes() const;

    // `operation` : "ouvrir_volume", "verrouiller", "demonter", "ouvrir_disque" ou
    // "actualiser_partitions".
    void faire_echouer(const std::string& operation, const std::string& chemin,
                       const std::string& message);
    // La même chose pour les `fois` premiers appels seulement ; les suivants réussissent.
    void faire_echouer(const std::string& operation, const std::string& chemin,
                       const std::string& message, std::size_t fois);
    // Échoue comme le système avec ce code : son texte, et le code que l'appelant peut lire.
    void faire_echouer_systeme(const std::string& operation, const std::string& chemin,
                               std::uint32_t code);
    // Les octets lus et écrits sur le disque brut jusqu'ici, et au moment de la première
    // actualisation des partitions (rien tant qu'elle n'a pas eu lieu).
    struct Octets {
        std::uint64_t lus = 0;
        std::uint64_t ecrits = 0;
        friend bool operator==(const Octets&, const Octets&) = default;
    };
    Octets octets() const;
    std::optional<Octets> octets_a_l_actualisation() const;
    // Appelée sur le fil de l'installateur après chaque écriture réussie sur le disque brut,
    // avec le total écrit : pour ralentir la clé, ou agir au milieu de l'écriture.
    void apres_chaque_ecriture(std::function<void(std::uint64_t ecrits)> action);
    // Le disque brut ouvert est ce fichier ordinaire (lecture et écriture).
    void utiliser_fichier(const std::filesystem::path& fichier);
    // Sinon une mémoire de cette taille, partagée : on la lit après la fermeture.
    std::shared_ptr<std::vector<std::uint8_t>> utiliser_memoire(std::size_t octets);
    // Le disque brut injecte ces pannes (voir DisqueFautif).
    void utiliser_pannes(const Pannes& pannes);

    Resultat<std::unique_ptr<plateforme::Volume>> ouvrir_volume(const ChaineSysteme& c) override;
    Succes verrouiller(plateforme::Volume& volume) override;
    Succes demonter(plateforme::Volume& volume) override;
    Resultat<std::unique_ptr<plateforme::Peripherique>> ouvrir_disque(
        const ChaineSysteme& c) override;
    void patienter(std::chrono::milliseconds duree) override;

    struct Etat;

  private:
    std::shared_ptr<Etat> etat_;  // survit aux poignées rendues
};

}  // namespace velmora::soutien
