#include "plateforme/linux/lecture_directe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::plateforme::noyau {

bool changer_lecture_directe(int fd, bool activer) {
#ifdef O_DIRECT
    const int drapeaux = ::fcntl(fd, F_GETFL);
    if (drapeaux < 0) return false;
    const int voulus = activer ? (drapeaux | O_DIRECT) : (drapeaux & ~O_DIRECT);
    if (voulus != drapeaux && ::fcntl(fd, F_SETFL, voulus) != 0) return false;
    return activer;
#else
    (void)fd;
    (void)activer;
    return false;
#endif
}

ssize_t lire_descripteur(int fd, std::span<std::uint8_t> tampon, bool& directe) {
    for (;;) {
        const ssize_t n = ::read(fd, tampon.data(), tampon.size());
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EINVAL && directe) {
            directe = changer_lecture_directe(fd, false);
            if (!directe) continue;
        }
        return n;
    }
}

}  // namespace velmora::plateforme::noyau
