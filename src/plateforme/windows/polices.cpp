#include <windows.h>

#include "plateforme/bureau.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/windows/chaines.hpp"

namespace velmora::plateforme {

FichiersPolices polices_systeme() {
    wchar_t tampon[MAX_PATH];
    const UINT n = ::GetWindowsDirectoryW(tampon, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    const ChaineSysteme dossier = joindre_chemin({windows::vers_wtf8({tampon, n})}, "Fonts");
    auto liste = [&](std::initializer_list<std::string_view> noms) {
        std::vector<ChaineSysteme> v;
        for (auto nom : noms) v.push_back(joindre_chemin(dossier, nom));
        return v;
    };
    // Segoe UI et Consolas sur Windows ; Tahoma puis DejaVu quand elles manquent (Wine).
    return {.texte = liste({"segoeui.ttf", "tahoma.ttf", "DejaVuSans.ttf"}),
            .gras = liste({"segoeuib.ttf", "tahomabd.ttf", "DejaVuSans-Bold.ttf"}),
            .chasse_fixe = liste(
                {"consolab.ttf", "consola.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf"})};
}

}  // namespace velmora::plateforme
