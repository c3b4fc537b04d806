// Textes des valeurs rencontrées, pour les descriptions de fautes du lecteur JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::json {

// La chaîne entre guillemets, échappée comme l'écrit Rust pour le débogage : "a\"b\n".
std::string texte_debug(std::string_view texte);
// « integer `-1` », « floating point `512.0` ».
std::string texte_trouve(bool flottant, bool negatif, std::uint64_t entier, double valeur);

}  // namespace velmora::json
