// Base64 à l'alphabet URL (A–Z, a–z, 0–9, « - », « _ »), sans remplissage.
#pragma once

#include <string>
#include <string_view>

#include "commun/resultat.hpp"

namespace velmora::base64 {

std::string encoder(std::string_view octets);
// Décodage strict : ni « = », ni caractère hors de l'alphabet, ni longueur impossible, ni bits
// non nuls après les données dans le dernier caractère.
Resultat<std::string> decoder(std::string_view texte);

}  // namespace velmora::base64
