#include <cstdlib>

#include "soutien/systeme.hpp"

namespace velmora::soutien {

void definir_variable(const std::string& nom, const std::optional<std::string>& valeur) {
    if (valeur) {
        ::setenv(nom.c_str(), valeur->c_str(), 1);
    } else {
        ::unsetenv(nom.c_str());
    }
}

namespace detail {

std::string citer(const std::string& argument) {
    std::string c = "'";
    for (const char ch : argument) c += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return c + "'";
}

std::string citer_programme(const std::filesystem::path& programme) {
    return citer(programme.string());
}

std::string commande_complete(const std::string& commande) {
    return commande;
}

// Statut de wait() : code dans l'octet haut quand le programme s'est terminé normalement.
int code_de_sortie(int statut) {
    if (statut == -1 || (statut & 0x7F) != 0) return -1;
    return (statut >> 8) & 0xFF;
}

}  // namespace detail
}  // namespace velmora::soutien
