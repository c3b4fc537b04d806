#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

extern char** environ;

namespace velmora::plateforme {

namespace {

using Horloge = std::chrono::steady_clock;

struct Descripteur {
    int fd = -1;
    Descripteur() = default;
    explicit Descripteur(int f) : fd(f) {}
    Descripteur(Descripteur&& autre) noexcept : fd(autre.fd) { autre.fd = -1; }
    Descripteur(const Descripteur&) = delete;
    ~Descripteur() { fermer(); }
    void fermer() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Les chaînes C que posix_spawnp attend, gardées en vie le temps du lancement.
struct Tableau {
    std::vector<std::string> chaines;
    std::vector<char*> pointeurs;
    char** fige() {
        pointeurs.clear();
        for (auto& c : chaines) pointeurs.push_back(c.data());
        pointeurs.push_back(nullptr);
        return pointeurs.data();
    }
};

bool contient_nul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

Resultat<Tableau> arguments_c(const Commande& c) {
    Tableau t;
    t.chaines.push_back(c.programme.octets);
    for (const auto& a : c.arguments) t.chaines.push_back(a.octets);
    for (const auto& s : t.chaines) {
        if (contient_nul(s)) return echec("Un argument du programme contient un caractère nul.");
    }
    return t;
}

// L'environnement hérité, où les variables ajoutées remplacent celles de même nom, sans les
// variables retirées.
Resultat<Tableau> environnement_c(const Commande& c) {
    Tableau t;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entree(*e);
        bool remplacee = variable_retiree(entree.substr(0, entree.find('=')), c.retirees);
        for (const auto& [nom, valeur] : c.environnement) {
            if (entree.size() > nom.size() && entree.substr(0, nom.size()) == nom &&
                entree[nom.size()] == '=') {
                remplacee = true;
            }
        }
        if (!remplacee) t.chaines.emplace_back(entree);
    }
    for (const auto& [nom, valeur] : c.environnement) {
        if (nom.empty() || nom.find('=') != std::string::npos || contient_nul(nom) ||
            contient_nul(valeur.octets)) {
            return echec("Une variable d’environnement du programme est invalide.");
        }
        t.chaines.push_back(nom + "=" + valeur.octets);
    }
    return t;
}

std::int64_t code_de_sortie(int statut) {
    if (WIFEXITED(statut)) return WEXITSTATUS(statut);
    if (WIFSIGNALED(statut)) return 128 + WTERMSIG(statut);
    return -1;
}

Resultat<int> attendre_pid(pid_t pid) {
    int statut = 0;
    for (;;) {
        if (::waitpid(pid, &statut, 0) == pid) return static_cast<int>(code_de_sortie(statut));
        if (errno != EINTR) return echec(texte_derniere_erreur());
    }
}

bool est_executable(const std::string& chemin) {
    struct stat infos {};
    return ::access(chemin.c_str(), X_OK) == 0 && ::stat(chemin.c_str(), &infos) == 0 &&
           S_ISREG(infos.st_mode);
}

// Un nom sans « / » se cherche dans les seuls dossiers absolus de PATH : une entrée vide ou
// relative désignerait le dossier courant, où n'importe qui peut avoir déposé un programme.
// Un chemin relatif est rendu absolu avant que le programme ne change de dossier.
Resultat<std::string> programme_a_lancer(const Commande& commande) {
    const std::string& nom = commande.programme.octets;
    if (nom.empty()) return echec(texte_erreur_systeme(ENOENT));
    if (nom.find('/') != std::string::npos) {
        if (nom.front() == '/' || !commande.dossier) return nom;
        std::string courant(PATH_MAX, '\0');
        if (::getcwd(courant.data(), courant.size()) == nullptr) {
            return echec(texte_derniere_erreur());
        }
        courant.resize(std::strlen(courant.c_str()));
        return courant + "/" + nom;
    }
    std::string liste;
    if (const char* path = ::getenv("PATH")) {
        liste = path;
    } else {
        liste.resize(::confstr(_CS_PATH, nullptr, 0));
        ::confstr(_CS_PATH, liste.data(), liste.size());
        liste.resize(std::strlen(liste.c_str()));
    }
    int erreur = ENOENT;
    std::size_t debut = 0;
    while (debut <= liste.size()) {
        const auto fin = std::min(liste.find(':', debut), liste.size());
        const std::string dossier = liste.substr(debut, fin - debut);
        debut = fin + 1;
        if (dossier.empty() || dossier.front() != '/') continue;
        const std::string candidat = dossier + (dossier.back() == '/' ? "" : "/") + nom;
        if (est_executable(candidat)) return candidat;
        if (::access(candidat.c_str(), F_OK) == 0) erreur = EACCES;
    }
    return echec(texte_erreur_systeme(static_cast<std::uint32_t>(erreur)));
}

// Les actions du fils entre fork et exec, sans rien qui ne soit sûr à ce moment-là (glibc) :
// entrée sur le périphérique nul, les deux sorties, le dossier de travail, et tout autre
// descripteur fermé, même ceux qu'une bibliothèque aurait ouverts sans O_CLOEXEC.
struct Actions {
    posix_spawn_file_actions_t a;
    bool pretes = false;
    ~Actions() {
        if (pretes) ::posix_spawn_file_actions_destroy(&a);
    }
};

Succes preparer_actions(Actions& actions, const Commande& commande, int sortie, int erreur) {
    if (int e = ::posix_spawn_file_actions_init(&actions.a); e != 0) {
        return echec(texte_erreur_systeme(static_cast<std::uint32_t>(e)));
    }
    actions.pretes = true;
    posix_spawn_file_actions_t* a = &actions.a;
    int e = ::posix_spawn_file_actions_addopen(a, 0, "/dev/null", O_RDONLY, 0);
    if (e == 0) {
        e = sortie >= 0 ? ::posix_spawn_file_actions_adddup2(a, sortie, 1)
                        : ::posix_spawn_file_actions_addopen(a, 1, "/dev/null", O_WRONLY, 0);
    }
    if (e == 0) {
        e = erreur >= 0 ? ::posix_spawn_file_actions_adddup2(a, erreur, 2)
                        : ::posix_spawn_file_actions_addopen(a, 2, "/dev/null", O_WRONLY, 0);
    }
    if (e == 0 && commande.dossier) {
        if (contient_nul(commande.dossier->octets) || commande.dossier->octets.empty()) {
            return echec("Le dossier de travail du programme est invalide.");
        }
        e = ::posix_spawn_file_actions_addchdir_np(a, commande.dossier->octets.c_str());
    }
    if (e == 0) e = ::posix_spawn_file_actions_addclosefrom_np(a, 3);
    if (e != 0) return echec(texte_erreur_systeme(static_cast<std::uint32_t>(e)));
    return {};
}

// Lance le programme ; `sortie`, `erreur` : descripteurs pour 1 et 2, ou -1 pour le
// périphérique nul.
Resultat<pid_t> lancer(const Commande& commande, int sortie, int erreur) {
    noter_lancement(commande);
    auto args = arguments_c(commande);
    if (!args) return args.echec();
    auto env = environnement_c(commande);
    if (!env) return env.echec();
    auto programme = programme_a_lancer(commande);
    if (!programme) return programme.echec();
    Actions actions;
    if (auto r = preparer_actions(actions, commande, sortie, erreur); !r) return r.echec();
    pid_t pid = 0;
    const int e =
        ::posix_spawn(&pid, programme->c_str(), &actions.a, nullptr, args->fige(), env->fige());
    if (e != 0) return echec(texte_erreur_systeme(static_cast<std::uint32_t>(e)));
    return pid;
}

Resultat<std::pair<Descripteur, Descripteur>> creer_tube() {
    int fds[2];
    // O_CLOEXEC : un programme lancé en même temps par un autre fil n'hérite pas du tube.
    if (::pipe2(fds, O_CLOEXEC) != 0) return echec(texte_derniere_erreur());
    return std::pair<Descripteur, Descripteur>(std::piecewise_construct, std::tuple{fds[0]},
                                               std::tuple{fds[1]});
}

int millisecondes_restantes(std::optional<Horloge::time_point> fin) {
    if (!fin) return -1;
    const auto reste = std::chrono::ceil<std::chrono::milliseconds>(*fin - Horloge::now());
    if (reste.count() <= 0) return 0;
    return reste.count() > INT_MAX ? INT_MAX : static_cast<int>(reste.count());
}

// Attend la fin du programme jusqu'à l'échéance ; rien quand elle est passée.
Resultat<std::optional<int>> attendre_jusqua(pid_t pid, std::optional<Horloge::time_point> fin) {
    if (!fin) {
        auto code = attendre_pid(pid);
        if (!code) return code.echec();
        return std::optional<int>(*code);
    }
    for (;;) {
        int statut = 0;
        const pid_t r = ::waitpid(pid, &statut, WNOHANG);
        if (r == pid) return std::optional<int>(static_cast<int>(code_de_sortie(statut)));
        if (r < 0 && errno != EINTR) return echec(texte_derniere_erreur());
        if (Horloge::now() >= *fin) return std::optional<int>();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sans réponse de `waitpid` : un programme encore en cours.
Resultat<std::optional<int>> essayer_attente(pid_t pid) {
    for (;;) {
        int statut = 0;
        const pid_t r = ::waitpid(pid, &statut, WNOHANG);
        if (r == pid) return std::optional<int>(static_cast<int>(code_de_sortie(statut)));
        if (r == 0) return std::optional<int>();
        if (errno != EINTR) return echec(texte_derniere_erreur());
    }
}

// Lit au plus une fois ce que le tube offre ; faux à sa fin.
Resultat<bool> lire_morceau(int fd, std::string& texte) {
    char tampon[65536];
    for (;;) {
        const ssize_t lus = ::read(fd, tampon, sizeof tampon);
        if (lus < 0 && errno == EINTR) continue;
        if (lus < 0) return echec(texte_derniere_erreur());
        texte.append(tampon, static_cast<std::size_t>(lus));
        return lus > 0;
    }
}

// Ce que le tube contient à cet instant, sans attendre la suite : un petit-enfant qui garde
// le bout d'écriture ne retient personne.
Succes prendre_reste(int fd, std::string& texte) {
    int dispo = 0;
    if (::ioctl(fd, FIONREAD, &dispo) != 0) return echec(texte_derniere_erreur());
    std::size_t reste = static_cast<std::size_t>(dispo);
    char tampon[65536];
    while (reste > 0) {
        const ssize_t lus = ::read(fd, tampon, std::min(reste, sizeof tampon));
        if (lus < 0 && errno == EINTR) continue;
        if (lus < 0) return echec(texte_derniere_erreur());
        if (lus == 0) break;
        texte.append(tampon, static_cast<std::size_t>(lus));
        reste -= static_cast<std::size_t>(lus);
    }
    return {};
}

// Tant qu'un tube reste ouvert, la fin du programme est regardée à chaque tour, et au moins
// toutes les 50 ms : c'est elle qu'on attend, pas la fin des tubes.
constexpr int tour_ms = 50;

// Vide les deux tubes jusqu'à la fin du programme, puis prend leur reste. Rien quand
// l'échéance passe avant.
Resultat<std::optional<int>> suivre(pid_t pid, int fds[2], std::string* textes[2],
                                    std::optional<Horloge::time_point> fin) {
    bool ouverts[2] = {true, true};
    for (;;) {
        auto code = essayer_attente(pid);
        if (!code) return code.echec();
        if (*code) {
            for (int i = 0; i < 2; ++i) {
                if (!ouverts[i]) continue;
                if (auto r = prendre_reste(fds[i], *textes[i]); !r) return r.echec();
            }
            return code;
        }
        if (!ouverts[0] && !ouverts[1]) return attendre_jusqua(pid, fin);
        const int reste = millisecondes_restantes(fin);
        if (reste == 0) return std::optional<int>();
        pollfd attente[2];
        nfds_t n = 0;
        int quels[2];
        for (int i = 0; i < 2; ++i) {
            if (!ouverts[i]) continue;
            attente[n] = pollfd{fds[i], POLLIN, 0};
            quels[n++] = i;
        }
        const int prets = ::poll(attente, n, reste < 0 ? tour_ms : std::min(reste, tour_ms));
        if (prets < 0 && errno != EINTR) return echec(texte_derniere_erreur());
        for (nfds_t j = 0; prets > 0 && j < n; ++j) {
            if (attente[j].revents == 0) continue;
            auto encore = lire_morceau(fds[quels[j]], *textes[quels[j]]);
            if (!encore) return encore.echec();
            ouverts[quels[j]] = *encore;
        }
    }
}

}  // namespace

Resultat<ExecutionProgramme> executer_programme(const Commande& commande,
                                                std::optional<std::chrono::milliseconds> delai) {
    std::optional<Horloge::time_point> fin;
    if (delai) fin = Horloge::now() + *delai;
    auto tube_sortie = creer_tube();
    if (!tube_sortie) return tube_sortie.echec();
    auto tube_erreur = creer_tube();
    if (!tube_erreur) return tube_erreur.echec();

    auto pid = lancer(commande, tube_sortie->second.fd, tube_erreur->second.fd);
    if (!pid) return pid.echec();
    // Nos bouts d'écriture fermés : seuls le programme et ce qu'il lance les tiennent.
    tube_sortie->second.fermer();
    tube_erreur->second.fermer();

    SortieProgramme resultat;
    int fds[2] = {tube_sortie->first.fd, tube_erreur->first.fd};
    std::string* textes[2] = {&resultat.sortie, &resultat.erreur};
    auto code = suivre(*pid, fds, textes, fin);
    if (!code || !*code) {
        // Délai passé ou lecture impossible : le programme ne reste pas derrière nous.
        ::kill(*pid, SIGKILL);
        (void)attendre_pid(*pid);
        if (!code) return code.echec();
        return ExecutionProgramme{};
    }
    resultat.code = **code;
    return ExecutionProgramme{std::move(resultat)};
}

struct Processus::Etat {
    pid_t pid = 0;
    std::optional<std::int64_t> code;  // connu une fois le programme attendu
};

Processus::Processus(std::unique_ptr<Etat> e) : etat_(std::move(e)) {}
Processus::Processus(Processus&&) noexcept = default;
Processus& Processus::operator=(Processus&&) noexcept = default;
Processus::~Processus() = default;

Resultat<bool> Processus::est_termine() {
    if (etat_->code) return true;
    for (;;) {
        int statut = 0;
        const pid_t r = ::waitpid(etat_->pid, &statut, WNOHANG);
        if (r == etat_->pid) {
            etat_->code = code_de_sortie(statut);
            return true;
        }
        if (r == 0) return false;
        if (errno != EINTR) return echec(texte_derniere_erreur());
    }
}

Succes Processus::terminer() {
    // Un programme déjà attendu a rendu son numéro, qui peut servir à un autre : ne rien tuer.
    if (etat_->code) return {};
    if (::kill(etat_->pid, SIGKILL) != 0 && errno != ESRCH) return echec(texte_derniere_erreur());
    return {};
}

Resultat<std::int64_t> Processus::attendre() {
    if (etat_->code) return *etat_->code;
    auto code = attendre_pid(etat_->pid);
    if (!code) return code.echec();
    etat_->code = *code;
    return *etat_->code;
}

Resultat<Processus> demarrer_programme(const Commande& commande) {
    auto pid = lancer(commande, -1, -1);
    if (!pid) return pid.echec();
    auto etat = std::make_unique<Processus::Etat>();
    etat->pid = *pid;
    return Processus(std::move(etat));
}

Resultat<ChaineSysteme> dossier_systeme() {
    return depuis_utf8("/");
}

Resultat<ChaineSysteme> chemin_powershell() {
    return depuis_utf8("powershell.exe");
}

Resultat<ChaineSysteme> chemin_executable() {
    std::string tampon(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", tampon.data(), tampon.size());
        if (n < 0) return echec(texte_derniere_erreur());
        if (static_cast<std::size_t>(n) < tampon.size()) {
            tampon.resize(static_cast<std::size_t>(n));
            return ChaineSysteme{tampon};
        }
        tampon.resize(tampon.size() * 2);
    }
}

std::optional<ChaineSysteme> variable_environnement(std::string_view nom) {
    const char* v = ::getenv(std::string(nom).c_str());
    if (v == nullptr) return std::nullopt;
    return ChaineSysteme{v};
}

void definir_variable_environnement(std::string_view nom,
                                    const std::optional<ChaineSysteme>& valeur) {
    const std::string n(nom);
    if (valeur) {
        ::setenv(n.c_str(), valeur->octets.c_str(), 1);
    } else {
        ::unsetenv(n.c_str());
    }
}

}  // namespace velmora::plateforme
