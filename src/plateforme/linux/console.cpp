#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plateforme/console.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"

namespace velmora::plateforme {

namespace {
void ecrire_descripteur(int fd, std::string_view texte) {
    while (!texte.empty()) {
        const ssize_t n = ::write(fd, texte.data(), texte.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // rien de mieux à faire : le flux est perdu
        texte.remove_prefix(static_cast<std::size_t>(n));
    }
}
}  // namespace

std::vector<ChaineSysteme> arguments_programme(int argc, char** argv) {
    std::vector<ChaineSysteme> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({argv[i]});
    return arguments;
}

void ecrire_sortie(std::string_view utf8) {
    ecrire_descripteur(STDOUT_FILENO, utf8);
}
void ecrire_erreur(std::string_view utf8) {
    ecrire_descripteur(STDERR_FILENO, utf8);
}

void quitter_console_a_soi_seul() {}

std::string texte_erreur_systeme(std::uint32_t code) {
    char tampon[256];
    // strerror_r de GNU rend un pointeur, pas forcément vers le tampon.
    const char* texte = ::strerror_r(static_cast<int>(code), tampon, sizeof tampon);
    return std::string(texte) + " (os error " + std::to_string(code) + ")";
}

std::string texte_derniere_erreur() {
    return texte_erreur_systeme(static_cast<std::uint32_t>(errno));
}

std::uint32_t code_disque_plein() {
    return ENOSPC;
}

std::uint32_t code_fichier_absent() {
    return ENOENT;
}

}  // namespace velmora::plateforme
