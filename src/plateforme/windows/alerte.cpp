#include <windows.h>

#include "plateforme/console.hpp"
#include "plateforme/windows/chaines.hpp"

namespace velmora::plateforme {

bool console_presente() {
    return ::GetConsoleWindow() != nullptr;
}

void montrer_alerte(std::string_view utf8) {
    // Sans fenêtre propriétaire : la boîte se met d'elle-même au premier plan.
    ::MessageBoxW(nullptr, windows::vers_utf16(utf8).c_str(), L"Velmora USB",
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace velmora::plateforme
