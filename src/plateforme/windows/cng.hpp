// CNG (bcrypt.dll), chargée à l'exécution depuis le dossier système seulement : absente de la
// table d'importation, une bcrypt.dll posée à côté de l'exécutable n'est jamais prise.
#pragma once

#include <windows.h>

#include <bcrypt.h>

namespace velmora::plateforme::windows {

struct Cng {
    decltype(&::BCryptOpenAlgorithmProvider) ouvrir_algorithme;
    decltype(&::BCryptCloseAlgorithmProvider) fermer_algorithme;
    decltype(&::BCryptCreateHash) creer_empreinte;
    decltype(&::BCryptHashData) ajouter;
    decltype(&::BCryptFinishHash) finir;
    decltype(&::BCryptDestroyHash) detruire_empreinte;
    decltype(&::BCryptGenRandom) hasard;
};

// Rien quand bcrypt.dll ou l'une de ses fonctions manque.
const Cng* cng();

// Une fonction d'une DLL du dossier système.
template <class F>
F fonction_systeme(const wchar_t* dll, const char* nom) {
    const HMODULE module = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    // Par void(*)() : GCC tolère cette conversion entre types de fonctions.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, nom)));
}

}  // namespace velmora::plateforme::windows
