#include <cstdlib>

#include "soutien/systeme.hpp"

namespace velmora::soutien {

void definir_variable(const std::string& nom, const std::optional<std::string>& valeur) {
    // _putenv_s change aussi l'environnement de Win32, que lit GetTempPathW ; "" la retire.
    ::_putenv_s(nom.c_str(), valeur ? valeur->c_str() : "");
}

namespace detail {

std::string citer(const std::string& argument) {
    return "\"" + argument + "\"";
}

// Sous Wine, CMake donne des chemins Unix : la racine Unix est le lecteur Z:.
std::string citer_programme(const std::filesystem::path& programme) {
    std::string c = programme.string();
    if (!c.empty() && c.front() == '/') c = "Z:" + c;
    for (char& ch : c) {
        if (ch == '/') ch = '\\';
    }
    return citer(c);
}

// cmd /c retire la première et la dernière guillemet d'une commande qui en commence par une.
std::string commande_complete(const std::string& commande) {
    return "\"" + commande + "\"";
}

int code_de_sortie(int statut) {
    return statut;
}

}  // namespace detail
}  // namespace velmora::soutien
