// Les textes montrés pour une clé : capacité en gigaoctets décimaux, ligne de la liste.
#include <charconv>

#include "interface/application.hpp"

namespace velmora::interface {

std::string taille_lisible(std::uint64_t octets) {
    // to_chars arrondit depuis la valeur exacte du double, sans dépendre de la locale.
    char tampon[64];
    const double go = static_cast<double>(octets) / 1e9;
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, go, std::chars_format::fixed, 1);
    std::string texte(tampon, fin.ptr);
    for (char& c : texte)
        if (c == '.') c = ',';
    return texte + " Go";
}

std::string texte_disque(const disques::Disque& disque) {
    return disque.modele + " · " + disque.identifiant + " · " + taille_lisible(disque.octets);
}

}  // namespace velmora::interface
