#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// Une ligne « CLE=valeur » d'un fichier de locale, guillemets ôtés ; vide sinon.
std::string valeur_de(std::string_view ligne, std::string_view cle) {
    if (ligne.rfind("export ", 0) == 0) ligne.remove_prefix(7);
    if (ligne.size() <= cle.size() || ligne.substr(0, cle.size()) != cle ||
        ligne[cle.size()] != '=') {
        return {};
    }
    auto valeur = ligne.substr(cle.size() + 1);
    while (!valeur.empty() && (valeur.back() == ' ' || valeur.back() == '\r')) {
        valeur.remove_suffix(1);
    }
    if (valeur.size() >= 2 && (valeur.front() == '"' || valeur.front() == '\'') &&
        valeur.back() == valeur.front()) {
        valeur = valeur.substr(1, valeur.size() - 2);
    }
    return std::string(valeur);
}

// LC_ALL, puis LC_MESSAGES, puis LANG : l'ordre où la bibliothèque C les consulte.
std::string locale_du_fichier(std::string_view contenu) {
    std::string trouvees[3];
    constexpr std::string_view cles[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    while (!contenu.empty()) {
        const auto fin = contenu.find('\n');
        const auto ligne = contenu.substr(0, fin);
        contenu = fin == std::string_view::npos ? std::string_view{} : contenu.substr(fin + 1);
        for (std::size_t i = 0; i < 3; ++i) {
            if (auto v = valeur_de(ligne, cles[i]); !v.empty()) trouvees[i] = std::move(v);
        }
    }
    for (auto& t : trouvees) {
        if (!t.empty()) return std::move(t);
    }
    return {};
}

std::string lire_petit_fichier(const char* chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::string contenu;
    char tampon[4096];
    f.read(tampon, sizeof tampon);
    contenu.assign(tampon, static_cast<std::size_t>(f.gcount()));
    return contenu;
}

// Une locale qui traduit sans changer le codage des messages : UTF-8 seulement.
locale_t ouvrir_locale(const std::string& nom) {
    if (nom.empty()) return locale_t{};
    locale_t l = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, nom.c_str(), locale_t{});
    if (l == locale_t{}) return l;
    const char* codage = ::nl_langinfo_l(CODESET, l);
    if (codage == nullptr || std::strcmp(codage, "UTF-8") != 0) {
        ::freelocale(l);
        return locale_t{};
    }
    return l;
}

// Choisie une fois pour tout le processus, jamais libérée.
locale_t locale_systeme() {
    static const locale_t l = ouvrir_locale(locale_des_messages(
        std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
        {lire_petit_fichier("/etc/locale.conf"), lire_petit_fichier("/etc/default/locale")}));
    return l;
}

std::string texte_dans(std::uint32_t code, locale_t l) {
    std::string texte;
    if (l != locale_t{}) {
        texte = ::strerror_l(static_cast<int>(code), l);
    } else {
        char tampon[256];
        // strerror_r de GNU rend un pointeur, pas forcément vers le tampon.
        texte = ::strerror_r(static_cast<int>(code), tampon, sizeof tampon);
    }
    return texte + " (os error " + std::to_string(code) + ")";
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

std::string locale_des_messages(const char* lc_all, const char* lc_messages, const char* lang,
                                const std::vector<std::string>& fichiers) {
    for (const char* v : {lc_all, lc_messages, lang}) {
        if (v != nullptr && *v != '\0') return v;
    }
    for (const auto& contenu : fichiers) {
        if (auto nom = locale_du_fichier(contenu); !nom.empty()) return nom;
    }
    return {};
}

std::string texte_erreur_systeme_en(std::uint32_t code, const std::string& nom) {
    const locale_t l = ouvrir_locale(nom);
    auto texte = texte_dans(code, l);
    if (l != locale_t{}) ::freelocale(l);
    return texte;
}

// Dans la langue du système, comme sous Windows : sous pkexec, l'environnement n'en dit rien.
std::string texte_erreur_systeme(std::uint32_t code) {
    return texte_dans(code, locale_systeme());
}

std::string texte_derniere_erreur() {
    return texte_erreur_systeme(static_cast<std::uint32_t>(errno));
}

Echec echec_systeme(std::uint32_t code) {
    return Echec{texte_erreur_systeme(code), code};
}

Echec echec_derniere_erreur() {
    return echec_systeme(static_cast<std::uint32_t>(errno));
}

bool code_occupe(std::uint32_t code) {
    return code == EBUSY;
}

bool code_support_disparu(std::uint32_t code) {
    // Une clé arrachée : le noyau dit le périphérique absent, ou n'accepte plus rien au-delà
    // d'une capacité tombée à zéro.
    return code == ENODEV || code == ENXIO || code == ENOSPC;
}

std::uint32_t code_disque_plein() {
    return ENOSPC;
}

std::uint32_t code_partage_refuse() {
    return EBUSY;
}

std::uint32_t code_fichier_absent() {
    return ENOENT;
}

}  // namespace velmora::plateforme
