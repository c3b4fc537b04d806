#include <windows.h>

#include "plateforme/plateforme.hpp"
#include "plateforme/windows/cng.hpp"

namespace velmora::plateforme {

void restreindre_chargement_dll() {
    // Pour tout le processus, bibliothèques comprises : plus aucune DLL du dossier de
    // l'exécutable (un dossier de téléchargements) ni du dossier courant.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

namespace windows {

const Cng* cng() {
    static const Cng* const charge = []() -> const Cng* {
        static Cng f{};
        const wchar_t* dll = L"bcrypt.dll";
        f.ouvrir_algorithme =
            fonction_systeme<decltype(f.ouvrir_algorithme)>(dll, "BCryptOpenAlgorithmProvider");
        f.fermer_algorithme =
            fonction_systeme<decltype(f.fermer_algorithme)>(dll, "BCryptCloseAlgorithmProvider");
        f.creer_empreinte = fonction_systeme<decltype(f.creer_empreinte)>(dll, "BCryptCreateHash");
        f.ajouter = fonction_systeme<decltype(f.ajouter)>(dll, "BCryptHashData");
        f.finir = fonction_systeme<decltype(f.finir)>(dll, "BCryptFinishHash");
        f.detruire_empreinte =
            fonction_systeme<decltype(f.detruire_empreinte)>(dll, "BCryptDestroyHash");
        f.hasard = fonction_systeme<decltype(f.hasard)>(dll, "BCryptGenRandom");
        const bool complet = f.ouvrir_algorithme && f.fermer_algorithme && f.creer_empreinte &&
                             f.ajouter && f.finir && f.detruire_empreinte && f.hasard;
        return complet ? &f : nullptr;
    }();
    return charge;
}

}  // namespace windows

}  // namespace velmora::plateforme
