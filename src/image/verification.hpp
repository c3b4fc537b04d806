// Le cœur de la vérification, sur une archive déjà ouverte et une copie déjà créée : les
// tests y mettent de faux fichiers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "commun/resultat.hpp"
#include "image/gpt.hpp"
#include "image/image.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

struct Contenu {
    TableGpt table;
    std::uint64_t octets = 0;
    std::array<std::uint8_t, 32> somme{};  // de l'image décompressée
};

// L'archive de `taille` octets lue une fois, copiée dans `copie` et décompressée depuis ce
// qui y est relu ; `attendue` est sa somme en minuscules. La copie est laissée au début.
Resultat<Contenu> verifier_contenu(plateforme::Peripherique& archive, std::uint64_t taille,
                                   plateforme::Peripherique& copie, const std::string& attendue,
                                   const Rapporteur& progression);

}  // namespace velmora::image
