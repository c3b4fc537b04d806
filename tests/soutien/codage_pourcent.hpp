// Codage en pourcent des octets hors de « ! » à « ~ » (et de « % ») : une valeur quelconque
// tient sur une ligne sans blanc. Partagé par les faux programmes et l'appui des tests.
#pragma once

#include <string>
#include <string_view>

namespace velmora::soutien {

inline std::string coder_pourcent(std::string_view octets) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string code;
    for (const unsigned char c : octets) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            code.push_back(static_cast<char>(c));
        } else {
            code += {'%', chiffres[c >> 4], chiffres[c & 15]};
        }
    }
    return code;
}

inline std::string decoder_pourcent(std::string_view code) {
    auto valeur = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string octets;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '%' && i + 2 < code.size()) {
            octets.push_back(static_cast<char>(valeur(code[i + 1]) * 16 + valeur(code[i + 2])));
            i += 2;
        } else {
            octets.push_back(code[i]);
        }
    }
    return octets;
}

}  // namespace velmora::soutien
