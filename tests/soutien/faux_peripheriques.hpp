// Faux accès aux volumes et au disque brut : note chaque ouverture, verrou, démontage et
// fermeture, et fait échouer à la demande n'importe quelle ouverture, verrou ou démontage.
// Le disque brut est un fichier ordinaire ou une mémoire ; jamais un vrai périphérique.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plateforme/plateforme.hpp"

namespace velmora::soutien {

class FauxAcces final : public plateforme::AccesPeripheriques {
  public:
    FauxAcces();

    // Chaque appel, dans l'ordre : "ouvrir_volume CHEMIN", "verrouiller CHEMIN",
    // "demonter CHEMIN", "fermer_volume CHEMIN", "ouvrir_disque CHEMIN", "fermer_disque CHEMIN".
    // Un appel qui échoue est noté aussi.
    std::vector<std::string> journal() const;
    // Les poignées encore ouvertes.
    std::size_t ouvertes() const;

    // `operation` : "ouvrir_volume", "verrouiller", "demonter" ou "ouvrir_disque".
    void faire_echouer(const std::string& operation, const std::string& chemin,
                       const std::string& message);
    // Le disque brut ouvert est ce fichier ordinaire (lecture et écriture).
    void utiliser_fichier(const std::filesystem::path& fichier);
    // Sinon une mémoire de cette taille, partagée : on la lit après la fermeture.
    std::shared_ptr<std::vector<std::uint8_t>> utiliser_memoire(std::size_t octets);

    Resultat<std::unique_ptr<plateforme::Volume>> ouvrir_volume(const ChaineSysteme& c) override;
    Succes verrouiller(plateforme::Volume& volume) override;
    Succes demonter(plateforme::Volume& volume) override;
    Resultat<std::unique_ptr<plateforme::Peripherique>> ouvrir_disque(
        const ChaineSysteme& c) override;

    struct Etat;

  private:
    std::shared_ptr<Etat> etat_;  // survit aux poignées rendues
};

}  // namespace velmora::soutien
