// Base64 URL sans remplissage, pour fabriquer dans les tests des textes de demande à la main.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::soutien {

inline std::string base64_url(std::string_view octets) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string texte;
    std::uint32_t reserve = 0;
    int bits = 0;
    for (const unsigned char c : octets) {
        reserve = (reserve << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            texte += alphabet[(reserve >> bits) & 63];
        }
    }
    if (bits > 0) texte += alphabet[(reserve << (6 - bits)) & 63];
    return texte;
}

}  // namespace velmora::soutien
