#include <windows.h>

#include <shellapi.h>

#include "plateforme/console.hpp"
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

// Les fonctions de shell32 dont se sert GLFW (fichiers déposés), prises à l'exécution : sous
// Wine, shell32 au démarrage tirerait ses propres dépendances (shcore) du dossier de
// l'exécutable. Définir ici les pointeurs __imp_ que GLFW appelle écarte shell32 de la table
// d'importation.
namespace {

using velmora::plateforme::windows::fonction_systeme;

template <class F>
F shell32(const char* nom) {
    return fonction_systeme<F>(L"shell32.dll", nom);
}

void WINAPI accepter_depots(HWND fenetre, BOOL accepter) {
    static const auto f = shell32<decltype(&accepter_depots)>("DragAcceptFiles");
    if (f) f(fenetre, accepter);
}
void WINAPI finir_depot(HDROP depot) {
    static const auto f = shell32<decltype(&finir_depot)>("DragFinish");
    if (f) f(depot);
}
UINT WINAPI fichier_depose(HDROP depot, UINT indice, LPWSTR nom, UINT taille) {
    static const auto f = shell32<decltype(&fichier_depose)>("DragQueryFileW");
    return f ? f(depot, indice, nom, taille) : 0;
}
BOOL WINAPI point_de_depot(HDROP depot, POINT* point) {
    static const auto f = shell32<decltype(&point_de_depot)>("DragQueryPoint");
    return f ? f(depot, point) : FALSE;
}

}  // namespace

extern "C" {
void* __imp_DragAcceptFiles = reinterpret_cast<void*>(&accepter_depots);
void* __imp_DragFinish = reinterpret_cast<void*>(&finir_depot);
void* __imp_DragQueryFileW = reinterpret_cast<void*>(&fichier_depose);
void* __imp_DragQueryPoint = reinterpret_cast<void*>(&point_de_depot);
}
