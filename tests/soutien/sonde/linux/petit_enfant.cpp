#include <time.h>
#include <unistd.h>

#include "soutien/sonde/petit_enfant.hpp"

namespace sonde {

bool lancer_petit_enfant(long long millisecondes) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid > 0) return true;
    // Le fils hérite des descripteurs 1 et 2 tels quels.
    timespec t{static_cast<time_t>(millisecondes / 1000),
               static_cast<long>(millisecondes % 1000) * 1000000};
    while (::nanosleep(&t, &t) != 0) {
    }
    ::_exit(0);
}

}  // namespace sonde
