// Poignée Windows avec un seul propriétaire, qui la ferme.
#pragma once

#include <windows.h>

namespace velmora::plateforme::windows {

struct Poignee {
    HANDLE h = INVALID_HANDLE_VALUE;
    Poignee() = default;
    Poignee(Poignee&& autre) noexcept : h(autre.h) { autre.h = INVALID_HANDLE_VALUE; }
    Poignee& operator=(Poignee&& autre) noexcept {
        if (this != &autre) {
            fermer();
            h = autre.h;
            autre.h = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    ~Poignee() { fermer(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    void fermer() {
        if (ok()) ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

}  // namespace velmora::plateforme::windows
