#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "plateforme/plateforme.hpp"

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

// L'environnement hérité, où les variables ajoutées remplacent celles de même nom.
Resultat<Tableau> environnement_c(const Commande& c) {
    Tableau t;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entree(*e);
        bool remplacee = false;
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

// Lance le programme ; `sorties` : descripteurs pour 1 et 2, ou -1 pour le périphérique nul.
Resultat<pid_t> lancer(const Commande& commande, int sortie, int erreur) {
    auto args = arguments_c(commande);
    if (!args) return args.echec();
    auto env = environnement_c(commande);
    if (!env) return env.echec();

    posix_spawn_file_actions_t actions;
    if (int e = ::posix_spawn_file_actions_init(&actions); e != 0) {
        return echec(texte_erreur_systeme(static_cast<std::uint32_t>(e)));
    }
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (sortie >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, sortie, 1);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (erreur >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, erreur, 2);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int e = ::posix_spawnp(&pid, args->chaines[0].c_str(), &actions, nullptr, args->fige(),
                                 env->fige());
    ::posix_spawn_file_actions_destroy(&actions);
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

// Lit les deux tubes jusqu'à leur fin, ou jusqu'à l'échéance (faux alors).
Resultat<bool> vider_tubes(int fds[2], std::string* textes[2],
                           std::optional<Horloge::time_point> fin) {
    bool ouverts[2] = {true, true};
    char tampon[65536];
    while (ouverts[0] || ouverts[1]) {
        pollfd attente[2];
        nfds_t n = 0;
        int quels[2];
        for (int i = 0; i < 2; ++i) {
            if (!ouverts[i]) continue;
            attente[n] = pollfd{fds[i], POLLIN, 0};
            quels[n++] = i;
        }
        const int prets = ::poll(attente, n, millisecondes_restantes(fin));
        if (prets < 0) {
            if (errno == EINTR) continue;
            return echec(texte_derniere_erreur());
        }
        if (prets == 0) return false;
        for (nfds_t j = 0; j < n; ++j) {
            if (attente[j].revents == 0) continue;
            const int i = quels[j];
            const ssize_t lus = ::read(fds[i], tampon, sizeof tampon);
            if (lus < 0 && errno == EINTR) continue;
            if (lus < 0) return echec(texte_derniere_erreur());
            if (lus == 0) ouverts[i] = false;
            textes[i]->append(tampon, static_cast<std::size_t>(lus));
        }
    }
    return true;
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
    // Nos copies des bouts d'écriture fermées, la fin du programme ferme les tubes.
    tube_sortie->second.fermer();
    tube_erreur->second.fermer();

    SortieProgramme resultat;
    int fds[2] = {tube_sortie->first.fd, tube_erreur->first.fd};
    std::string* textes[2] = {&resultat.sortie, &resultat.erreur};
    auto vides = vider_tubes(fds, textes, fin);
    std::optional<int> code;
    if (vides && *vides) {
        auto fini = attendre_jusqua(*pid, fin);
        if (!fini) return fini.echec();
        code = *fini;
    }
    if (!code) {
        // Délai passé ou lecture impossible : le programme ne reste pas derrière nous.
        ::kill(*pid, SIGKILL);
        (void)attendre_pid(*pid);
        if (!vides) return vides.echec();
        return ExecutionProgramme{};
    }
    resultat.code = *code;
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
