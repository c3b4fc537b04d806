// Vérification de l'archive de l'image, écriture sur la clé et relecture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::image {

// La table de partitions de l'image, telle que stockée dans ses 34 premiers secteurs.
struct TableGpt {
    std::array<std::uint8_t, 16384> entrees{};
    std::array<std::uint8_t, 512> mbr{};
    std::array<std::uint8_t, 512> entete{};
    std::uint64_t lba_secours = 0;
};

// Résultat d'une vérification réussie ; détruire l'enregistrement supprime la copie.
struct ImageVerifiee {
    TableGpt table;
    plateforme::Fichier copie;
    std::uint64_t octets = 0;
    std::array<std::uint8_t, 32> somme{};
};

// Reçoit un libellé et une fraction de 0 à 1 ; vide : pas de rapport.
using Rapporteur = std::function<void(std::string_view libelle, float fraction)>;

Resultat<ImageVerifiee> verifier_image(const ChaineSysteme& chemin,
                                       const Rapporteur& progression = {});

// Écrit l'image, la relit, la compare, puis adapte la GPT à une clé plus grande.
Succes ecrire_et_verifier(ImageVerifiee image, plateforme::Peripherique& disque,
                          std::uint64_t octets_cle, const Rapporteur& progression);

}  // namespace velmora::image
