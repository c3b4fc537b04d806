#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "soutien/deluge.hpp"

namespace velmora::soutien {

namespace {

double secondes() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Dans l'enfant : seulement des appels du système, puis _exit.
[[noreturn]] void inonder(const sockaddr_in& a, double duree, long maximum, int tube) {
    constexpr int gardees = 64;
    int ouvertes[gardees];
    for (int& fd : ouvertes) fd = -1;
    long etablies = 0;
    const double fin = secondes() + duree;
    for (long i = 0; etablies < maximum && secondes() < fin; ++i) {
        int& place = ouvertes[i % gardees];
        if (place >= 0) ::close(place);
        place = ::socket(AF_INET, SOCK_STREAM, 0);
        if (place < 0) break;
        // Une file d'attente pleine fait attendre connect : borné à 200 ms.
        timeval tv{0, 200000};
        ::setsockopt(place, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(place, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            ++etablies;
        } else if (errno == ECONNREFUSED) {
            break;  // plus personne n'écoute
        }
    }
    (void)!::write(tube, &etablies, sizeof etablies);
    ::_exit(0);
}

}  // namespace

Deluge::Deluge(const AdresseSocket& adresse, int clients, std::chrono::milliseconds duree,
               long connexions) {
    if (adresse.ipv6) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(adresse.port);
    std::memcpy(&a.sin_addr, adresse.ip.data(), 4);
    autre_compte_ = ::geteuid() == 0;
    for (int i = 0; i < clients; ++i) {
        int tube[2];
        if (::pipe(tube) != 0) break;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(tube[0]);
            ::close(tube[1]);
            break;
        }
        if (pid == 0) {
            ::close(tube[0]);
            // Appels directs : setuid de la glibc synchronise des fils absents de l'enfant.
            if (autre_compte_ && (::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
                                  ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0)) {
                ::_exit(10);
            }
            inonder(a, static_cast<double>(duree.count()) / 1000.0, connexions, tube[1]);
        }
        ::close(tube[1]);
        clients_.push_back(pid);
        tubes_.push_back(tube[0]);
    }
}

std::vector<long> Deluge::attendre() {
    std::vector<long> etablies;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        long n = 0;
        if (::read(tubes_[i], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) n = -1;
        ::close(tubes_[i]);
        int statut = 0;
        ::waitpid(clients_[i], &statut, 0);
        etablies.push_back(n);
    }
    clients_.clear();
    tubes_.clear();
    return etablies;
}

Deluge::~Deluge() {
    for (const int pid : clients_) ::kill(pid, SIGKILL);
    (void)attendre();
}

}  // namespace velmora::soutien
