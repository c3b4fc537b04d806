// Les textes montrés pour une clé : capacité en gigaoctets décimaux, ligne de la liste.
#include <charconv>
#include <functional>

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

std::string texte_disque_ajuste(const disques::Disque& disque, float largeur,
                                const std::function<float(const std::string&)>& mesure) {
    std::string entier = texte_disque(disque);
    if (mesure(entier) <= largeur) return entier;
    const std::string suite = "… · " + disque.identifiant + " · " + taille_lisible(disque.octets);
    std::string modele = disque.modele;
    while (!modele.empty()) {
        // Un caractère entier de moins (jamais la moitié d'une suite UTF-8), blancs finaux ôtés.
        while (!modele.empty() && (static_cast<unsigned char>(modele.back()) & 0xC0) == 0x80)
            modele.pop_back();
        if (!modele.empty()) modele.pop_back();
        while (!modele.empty() && modele.back() == ' ') modele.pop_back();
        std::string essai = modele + suite;
        if (mesure(essai) <= largeur) return essai;
    }
    return suite;
}

}  // namespace velmora::interface
