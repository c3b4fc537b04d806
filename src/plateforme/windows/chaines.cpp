#include "plateforme/windows/chaines.hpp"

#include "commun/texte.hpp"

namespace velmora::plateforme::windows {

std::string vers_wtf8(std::wstring_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = static_cast<char16_t>(s[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
            const char32_t bas = static_cast<char16_t>(s[i + 1]);
            if (bas >= 0xDC00 && bas <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (bas - 0xDC00);
                ++i;
            }
        }
        ajouter_utf8(r, c);
    }
    return r;
}

std::wstring vers_utf16(std::string_view s) {
    std::wstring r;
    r.reserve(s.size());
    const auto o = [&](std::size_t k) -> char32_t {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
    };
    const auto suite = [&](std::size_t k) { return k < s.size() && (o(k) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = o(i);
        char32_t point = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            point = c;
        } else if (c >= 0xC2 && c <= 0xDF && suite(i + 1)) {
            point = ((c & 0x1F) << 6) | (o(i + 1) & 0x3F);
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF && suite(i + 1) && suite(i + 2)) {
            point = ((c & 0x0F) << 12) | ((o(i + 1) & 0x3F) << 6) | (o(i + 2) & 0x3F);
            n = 3;
            if (point < 0x800) point = 0xFFFD;  // forme trop longue
        } else if (c >= 0xF0 && c <= 0xF4 && suite(i + 1) && suite(i + 2) && suite(i + 3)) {
            point = ((c & 0x07) << 18) | ((o(i + 1) & 0x3F) << 12) | ((o(i + 2) & 0x3F) << 6) |
                    (o(i + 3) & 0x3F);
            n = 4;
            if (point < 0x10000 || point > 0x10FFFF) point = 0xFFFD;
        }
        i += n;
        if (point >= 0x10000) {
            point -= 0x10000;
            r += static_cast<wchar_t>(0xD800 + (point >> 10));
            r += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
        } else {
            r += static_cast<wchar_t>(point);  // une demi-paire isolée du WTF-8 reste telle quelle
        }
    }
    return r;
}

}  // namespace velmora::plateforme::windows
