#include <windows.h>

#include "plateforme/erreurs.hpp"
#include "plateforme/hasard.hpp"
#include "plateforme/windows/cng.hpp"

namespace velmora::plateforme {

namespace {

using FonctionProcessPrng = BOOL(WINAPI*)(PBYTE, SIZE_T);
using FonctionNtVersDos = ULONG(WINAPI*)(LONG);

template <class F>
F chercher(HMODULE module, const char* nom) {
    if (module == nullptr) return nullptr;
    // Par void(*)() : GCC tolère cette conversion entre types de fonctions.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, nom)));
}

// ProcessPrng n'existe que depuis Windows 10 ; Wine 8 ne l'a pas.
FonctionProcessPrng process_prng() {
    static const FonctionProcessPrng f =
        windows::fonction_systeme<FonctionProcessPrng>(L"bcryptprimitives.dll", "ProcessPrng");
    return f;
}

std::string texte_statut(NTSTATUS statut) {
    const auto vers_dos =
        chercher<FonctionNtVersDos>(::GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError");
    const auto code = vers_dos ? vers_dos(statut) : static_cast<ULONG>(statut);
    return texte_erreur_systeme(static_cast<std::uint32_t>(code));
}

}  // namespace

Succes tirer_hasard(std::span<std::uint8_t> octets) {
    if (const auto f = process_prng()) {
        // ProcessPrng ne peut pas échouer : il rend toujours TRUE.
        f(octets.data(), octets.size());
        return {};
    }
    const auto* cng = windows::cng();
    if (cng == nullptr) return echec(texte_derniere_erreur());
    while (!octets.empty()) {
        const ULONG n = static_cast<ULONG>(octets.size() > 0x10000000 ? 0x10000000 : octets.size());
        const NTSTATUS statut =
            cng->hasard(nullptr, octets.data(), n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (statut < 0) return echec(texte_statut(statut));
        octets = octets.subspan(n);
    }
    return {};
}

}  // namespace velmora::plateforme
