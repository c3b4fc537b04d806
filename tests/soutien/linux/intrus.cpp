#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "soutien/pairs.hpp"

namespace velmora::soutien {

std::optional<bool> intrus_etranger(const AdresseSocket& adresse, const std::string& texte) {
    if (::geteuid() != 0 || adresse.ipv6) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // Enfant : seulement des appels sûrs après fork, puis _exit. 0 : fermé par la fenêtre.
        // Les appels système directs : setuid de la glibc synchronise des fils qui n'existent
        // plus dans l'enfant.
        if (::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(adresse.port);
        std::memcpy(&a.sin_addr, adresse.ip.data(), 4);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(11);
        if (::send(fd, texte.data(), texte.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(texte.size()))
            ::_exit(12);
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 13);
    }
    int statut = 0;
    if (::waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut)) return std::nullopt;
    if (WEXITSTATUS(statut) == 10) return std::nullopt;
    return WEXITSTATUS(statut) == 0;
}

}  // namespace velmora::soutien
