#include <windows.h>

#include <string>

#include "soutien/sonde/petit_enfant.hpp"

namespace sonde {

namespace {
HANDLE heritable(DWORD quel) {
    HANDLE copie = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(quel), ::GetCurrentProcess(), &copie, 0,
                      TRUE, DUPLICATE_SAME_ACCESS);
    return copie;
}
}  // namespace

bool lancer_petit_enfant(long long millisecondes) {
    wchar_t moi[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, moi, MAX_PATH) == 0) return false;
    std::wstring ligne = L"\"" + std::wstring(moi) + L"\" dormir " + std::to_wstring(millisecondes);
    STARTUPINFOW demarrage{};
    demarrage.cb = sizeof(demarrage);
    demarrage.dwFlags = STARTF_USESTDHANDLES;
    demarrage.hStdInput = nullptr;
    demarrage.hStdOutput = heritable(STD_OUTPUT_HANDLE);
    demarrage.hStdError = heritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // Tout ce qui est héritable passe : les deux sorties de la sonde.
    if (!::CreateProcessW(moi, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &demarrage, &info)) {
        return false;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

}  // namespace sonde
