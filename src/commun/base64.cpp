#include "commun/base64.hpp"

#include <array>
#include <cstdint>

namespace velmora::base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<std::int8_t, 256> valeurs = [] {
    std::array<std::int8_t, 256> v{};
    v.fill(-1);
    for (int i = 0; i < 64; ++i)
        v[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return v;
}();

}  // namespace

std::string encoder(std::string_view octets) {
    std::string s;
    s.reserve((octets.size() * 4 + 2) / 3);
    const auto o = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i]));
    };
    std::size_t i = 0;
    for (; i + 3 <= octets.size(); i += 3) {
        const std::uint32_t v = o(i) << 16 | o(i + 1) << 8 | o(i + 2);
        for (int k = 18; k >= 0; k -= 6) s += alphabet[(v >> k) & 63];
    }
    const std::size_t reste = octets.size() - i;
    if (reste == 1) {
        const std::uint32_t v = o(i) << 16;
        s += alphabet[(v >> 18) & 63];
        s += alphabet[(v >> 12) & 63];
    } else if (reste == 2) {
        const std::uint32_t v = o(i) << 16 | o(i + 1) << 8;
        s += alphabet[(v >> 18) & 63];
        s += alphabet[(v >> 12) & 63];
        s += alphabet[(v >> 6) & 63];
    }
    return s;
}

Resultat<std::string> decoder(std::string_view texte) {
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c == '=') {
            return echec("Base64 invalide : le remplissage « = » n’est pas admis (position " +
                         std::to_string(i + 1) + ").");
        }
        if (valeurs[static_cast<unsigned char>(c)] < 0) {
            return echec("Base64 invalide : caractère hors de l’alphabet (position " +
                         std::to_string(i + 1) + ").");
        }
    }
    if (texte.size() % 4 == 1) {
        return echec("Base64 invalide : longueur impossible (" + std::to_string(texte.size()) +
                     " caractères).");
    }
    const auto v = [&](std::size_t i) {
        return static_cast<std::uint32_t>(valeurs[static_cast<unsigned char>(texte[i])]);
    };
    std::string octets;
    octets.reserve(texte.size() / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= texte.size(); i += 4) {
        const std::uint32_t n = v(i) << 18 | v(i + 1) << 12 | v(i + 2) << 6 | v(i + 3);
        octets += static_cast<char>(n >> 16);
        octets += static_cast<char>(n >> 8);
        octets += static_cast<char>(n);
    }
    const std::size_t reste = texte.size() - i;
    // Les bits du dernier caractère au-delà des données doivent être nuls : un seul texte
    // par suite d'octets.
    if (reste == 2) {
        if (v(i + 1) & 0x0F)
            return echec("Base64 invalide : le dernier caractère porte des bits non nuls.");
        octets += static_cast<char>(v(i) << 2 | v(i + 1) >> 4);
    } else if (reste == 3) {
        if (v(i + 2) & 0x03)
            return echec("Base64 invalide : le dernier caractère porte des bits non nuls.");
        const std::uint32_t n = v(i) << 10 | v(i + 1) << 4 | v(i + 2) >> 2;
        octets += static_cast<char>(n >> 8);
        octets += static_cast<char>(n);
    }
    return octets;
}

}  // namespace velmora::base64
