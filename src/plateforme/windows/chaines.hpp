// Conversions entre UTF-16 de Windows et WTF-8 (l'UTF-8 qui garde les demi-paires isolées).
#pragma once

#include <string>
#include <string_view>

namespace velmora::plateforme::windows {

std::string vers_wtf8(std::wstring_view large);
// WTF-8 (donc aussi UTF-8) vers UTF-16 ; une séquence invalide devient U+FFFD.
std::wstring vers_utf16(std::string_view wtf8);

}  // namespace velmora::plateforme::windows
