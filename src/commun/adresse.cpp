#include "commun/adresse.hpp"

// Provisoire : remplacé par la lecture et l'écriture complètes des adresses.
namespace velmora {
std::string texte_adresse(const AdresseSocket&) {
    return {};
}
std::optional<AdresseSocket> lire_adresse(std::string_view) {
    return std::nullopt;
}
}  // namespace velmora
