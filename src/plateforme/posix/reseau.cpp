#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plateforme/plateforme.hpp"
#include "plateforme/table_tcp.hpp"

namespace velmora::plateforme {

namespace {

Succes mode_bloquant(int fd, bool bloquant) {
    const int drapeaux = ::fcntl(fd, F_GETFL);
    if (drapeaux < 0) return echec(texte_derniere_erreur());
    const int voulus = bloquant ? (drapeaux & ~O_NONBLOCK) : (drapeaux | O_NONBLOCK);
    if (::fcntl(fd, F_SETFL, voulus) < 0) return echec(texte_derniere_erreur());
    return {};
}

Succes delai_socket(int fd, int option, std::chrono::milliseconds delai) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(delai.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((delai.count() % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) {
        return echec(texte_derniere_erreur());
    }
    return {};
}

socklen_t remplir_sockaddr(const AdresseSocket& a, sockaddr_storage& s) {
    std::memset(&s, 0, sizeof s);
    if (a.ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&s);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(a.port);
        std::memcpy(&v6->sin6_addr, a.ip.data(), 16);
        v6->sin6_scope_id = a.portee;
        return sizeof(sockaddr_in6);
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&s);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(a.port);
    std::memcpy(&v4->sin_addr, a.ip.data(), 4);
    return sizeof(sockaddr_in);
}

AdresseSocket lire_sockaddr(const sockaddr_storage& s) {
    AdresseSocket a;
    if (s.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&s);
        a.ipv6 = true;
        std::memcpy(a.ip.data(), &v6->sin6_addr, 16);
        a.port = ntohs(v6->sin6_port);
        a.portee = v6->sin6_scope_id;
    } else {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&s);
        std::memcpy(a.ip.data(), &v4->sin_addr, 4);
        a.port = ntohs(v4->sin_port);
    }
    return a;
}

}  // namespace

// ---------------------------------------------------------------- Connexion

struct Connexion::Etat {
    int fd = -1;
    ~Etat() {
        if (fd >= 0) ::close(fd);
    }
};

Connexion::Connexion(std::unique_ptr<Etat> e) : etat_(std::move(e)) {}
Connexion::Connexion(Connexion&&) noexcept = default;
Connexion& Connexion::operator=(Connexion&&) noexcept = default;
Connexion::~Connexion() = default;

Succes Connexion::delai_lecture(std::optional<std::chrono::milliseconds> delai) {
    // Un délai nul veut dire « sans limite » pour SO_RCVTIMEO.
    return delai_socket(etat_->fd, SO_RCVTIMEO, delai.value_or(std::chrono::milliseconds(0)));
}

Succes Connexion::delai_envoi(std::chrono::milliseconds delai) {
    return delai_socket(etat_->fd, SO_SNDTIMEO, delai);
}

Resultat<std::size_t> Connexion::lire(std::span<std::uint8_t> tampon) {
    for (;;) {
        const ssize_t n = ::recv(etat_->fd, tampon.data(), tampon.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return echec(texte_derniere_erreur());
    }
}

Resultat<std::optional<std::size_t>> Connexion::lire_disponible(std::span<std::uint8_t> tampon) {
    for (;;) {
        const ssize_t n = ::recv(etat_->fd, tampon.data(), tampon.size(), MSG_DONTWAIT);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
        return echec(texte_derniere_erreur());
    }
}

Succes Connexion::envoyer(std::span<const std::uint8_t> donnees) {
    while (!donnees.empty()) {
        // MSG_NOSIGNAL : un bout fermé donne EPIPE au lieu de tuer le processus par SIGPIPE.
        const ssize_t n = ::send(etat_->fd, donnees.data(), donnees.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return echec(texte_derniere_erreur());
        }
        if (n == 0) return echec(std::string(ecriture_incomplete));
        donnees = donnees.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Succes Connexion::envoyer(std::string_view texte) {
    return envoyer(std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
}

Resultat<Connexion> connecter(const AdresseSocket& adresse, std::chrono::milliseconds delai) {
    sockaddr_storage s;
    const socklen_t taille = remplir_sockaddr(adresse, s);
    auto etat = std::make_unique<Connexion::Etat>();
    etat->fd = ::socket(s.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (etat->fd < 0) return echec(texte_derniere_erreur());
    // Non bloquant le temps de l'établissement, pour borner l'attente.
    if (::connect(etat->fd, reinterpret_cast<const sockaddr*>(&s), taille) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) return echec(texte_derniere_erreur());
        const auto fin = std::chrono::steady_clock::now() + delai;
        for (;;) {
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                fin - std::chrono::steady_clock::now());
            if (reste.count() <= 0) return echec(texte_erreur_systeme(ETIMEDOUT));
            pollfd p{etat->fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, static_cast<int>(reste.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return echec(texte_derniere_erreur());
            if (r > 0) break;
        }
        int erreur = 0;
        socklen_t longueur = sizeof erreur;
        if (::getsockopt(etat->fd, SOL_SOCKET, SO_ERROR, &erreur, &longueur) != 0) {
            return echec(texte_derniere_erreur());
        }
        if (erreur != 0) return echec(texte_erreur_systeme(static_cast<std::uint32_t>(erreur)));
    }
    auto bloquant = mode_bloquant(etat->fd, true);
    if (!bloquant) return bloquant.echec();
    return Connexion(std::move(etat));
}

// ---------------------------------------------------------------- Écoute

struct Ecouteur::Etat {
    int fd = -1;
    ~Etat() {
        if (fd >= 0) ::close(fd);
    }
};

Ecouteur::Ecouteur(std::unique_ptr<Etat> e) : etat_(std::move(e)) {}
Ecouteur::Ecouteur(Ecouteur&&) noexcept = default;
Ecouteur& Ecouteur::operator=(Ecouteur&&) noexcept = default;
Ecouteur::~Ecouteur() = default;

Resultat<Ecouteur> ecouter_boucle_locale() {
    auto etat = std::make_unique<Ecouteur::Etat>();
    etat->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (etat->fd < 0) return echec(texte_derniere_erreur());
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(etat->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(etat->fd, SOMAXCONN) != 0) {
        return echec(texte_derniere_erreur());
    }
    auto non_bloquant = mode_bloquant(etat->fd, false);
    if (!non_bloquant) return non_bloquant.echec();
    return Ecouteur(std::move(etat));
}

Resultat<AdresseSocket> Ecouteur::adresse_locale() const {
    sockaddr_storage s{};
    socklen_t taille = sizeof s;
    if (::getsockname(etat_->fd, reinterpret_cast<sockaddr*>(&s), &taille) != 0) {
        return echec(texte_derniere_erreur());
    }
    return lire_sockaddr(s);
}

Resultat<std::optional<Connexion>> Ecouteur::accepter() {
    for (;;) {
        const int fd = ::accept4(etat_->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Connexion>();
            return echec(texte_derniere_erreur());
        }
        auto etat = std::make_unique<Connexion::Etat>();
        etat->fd = fd;
        auto bloquant = mode_bloquant(fd, true);
        if (!bloquant) return bloquant.echec();
        return std::optional<Connexion>(Connexion(std::move(etat)));
    }
}

// ---------------------------------------------------------------- Propriétaire du pair

// TCP n'a pas de SO_PEERCRED : le noyau dit dans /proc/net/tcp qui tient chaque socket (l'uid
// de la colonne « uid »). Seule la table IPv4 est lue : l'écoute n'est que sur 127.0.0.1, et un
// client IPv6 (forme ::ffff:127.0.0.1) n'y figure pas, donc est refusé.
Resultat<IdentitePair> identite_pair(const Connexion& connexion) {
    sockaddr_storage pair{};
    sockaddr_storage nous{};
    socklen_t t1 = sizeof pair;
    socklen_t t2 = sizeof nous;
    if (::getpeername(connexion.etat_->fd, reinterpret_cast<sockaddr*>(&pair), &t1) != 0 ||
        ::getsockname(connexion.etat_->fd, reinterpret_cast<sockaddr*>(&nous), &t2) != 0) {
        return echec(texte_derniere_erreur());
    }
    std::ifstream fichier("/proc/net/tcp");
    if (!fichier.is_open()) return echec(std::string("/proc/net/tcp illisible"));
    std::ostringstream texte;
    texte << fichier.rdbuf();
    const auto table = lire_table_tcp_linux(texte.str());
    const auto uid = proprietaire_connexion(table, lire_sockaddr(pair), lire_sockaddr(nous));
    if (!uid) return echec(std::string("propriétaire de la connexion inconnu"));
    return IdentitePair{std::to_string(*uid)};
}

Resultat<IdentitePair> identite_installateur() {
    return IdentitePair{"0"};
}

Resultat<IdentitePair> identite_processus_courant() {
    return IdentitePair{std::to_string(::geteuid())};
}

std::uint32_t code_connexion_refusee() {
    return ECONNREFUSED;
}

}  // namespace velmora::plateforme
