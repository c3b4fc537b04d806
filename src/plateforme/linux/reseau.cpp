#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/reseau.hpp"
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

bool connexion_perdue(int code) {
    switch (code) {
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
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

Resultat<bool> Connexion::attendre_lisible(std::chrono::milliseconds delai) {
    for (;;) {
        pollfd p{etat_->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(delai.count()));
        if (r >= 0) return r > 0;
        if (errno != EINTR) return echec(texte_derniere_erreur());
    }
}

bool Connexion::fermee_par_l_autre_bout() {
    for (;;) {
        std::uint8_t octet = 0;
        const ssize_t n = ::recv(etat_->fd, &octet, 1, MSG_PEEK | MSG_DONTWAIT);
        // Des octets en attente : la fenêtre n'écrit jamais, mais ce n'est pas une fermeture.
        if (n > 0) return false;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        return errno != EAGAIN && errno != EWOULDBLOCK;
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
            if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Connexion>();
            // Une connexion partie avant d'être acceptée : on passe à la suivante (accept(2)
            // demande de traiter ces erreurs du réseau comme EAGAIN et de réessayer).
            if (errno == EINTR || connexion_perdue(errno)) continue;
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

namespace {

// Une requête au noyau pour la seule socket du pair (inet_diag, recherche exacte par ses deux
// adresses), au lieu de tout /proc/net/tcp : le coût ne grandit pas avec un déluge.
class DiagnosticSockets {
  public:
    DiagnosticSockets() {
        fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (fd_ < 0) return;
        // Le noyau répond pendant l'envoi ; le délai ne borne qu'une réponse perdue.
        timeval tv{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~DiagnosticSockets() {
        if (fd_ >= 0) ::close(fd_);
    }
    DiagnosticSockets(const DiagnosticSockets&) = delete;
    DiagnosticSockets& operator=(const DiagnosticSockets&) = delete;

    // La ligne de la socket dont l'adresse locale est `pair` et la distante `nous`.
    std::optional<LigneTcp> chercher(const AdresseSocket& pair, const AdresseSocket& nous) {
        if (fd_ < 0 || pair.ipv6 || nous.ipv6) return std::nullopt;
        struct {
            nlmsghdr entete;
            inet_diag_req_v2 requete;
        } demande{};
        demande.entete.nlmsg_len = sizeof demande;
        demande.entete.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        demande.entete.nlmsg_flags = NLM_F_REQUEST;
        demande.entete.nlmsg_seq = ++sequence_;
        auto& r = demande.requete;
        r.sdiag_family = AF_INET;
        r.sdiag_protocol = IPPROTO_TCP;
        r.idiag_states = ~0u;
        r.id.idiag_sport = htons(pair.port);
        r.id.idiag_dport = htons(nous.port);
        std::memcpy(r.id.idiag_src, pair.ip.data(), 4);
        std::memcpy(r.id.idiag_dst, nous.ip.data(), 4);
        r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        sockaddr_nl noyau{};
        noyau.nl_family = AF_NETLINK;
        if (::sendto(fd_, &demande, sizeof demande, 0, reinterpret_cast<sockaddr*>(&noyau),
                     sizeof noyau) != static_cast<ssize_t>(sizeof demande)) {
            return std::nullopt;
        }
        alignas(nlmsghdr) std::array<char, 8192> tampon{};
        for (;;) {
            const ssize_t n = ::recv(fd_, tampon.data(), tampon.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            return lire_reponse(tampon.data(), static_cast<std::size_t>(n), pair, nous);
        }
    }

  private:
    std::optional<LigneTcp> lire_reponse(const char* octets, std::size_t n,
                                         const AdresseSocket& pair, const AdresseSocket& nous) {
        int reste = static_cast<int>(n);
        for (auto* h = reinterpret_cast<const nlmsghdr*>(octets); NLMSG_OK(h, reste);
             h = NLMSG_NEXT(h, reste)) {
            if (h->nlmsg_seq != sequence_) continue;
            // NLMSG_ERROR : ENOENT quand aucune socket n'a ces adresses.
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            LigneTcp l;
            l.locale = pair;
            l.distante = nous;
            if (ntohs(m->id.idiag_sport) != pair.port || ntohs(m->id.idiag_dport) != nous.port ||
                std::memcmp(m->id.idiag_src, pair.ip.data(), 4) != 0 ||
                std::memcmp(m->id.idiag_dst, nous.ip.data(), 4) != 0) {
                return std::nullopt;
            }
            l.etablie = m->idiag_state == 1;  // TCP_ESTABLISHED
            // Une socket sans inode (TIME_WAIT, orpheline) n'est plus tenue par personne.
            l.rattachee = m->idiag_inode != 0;
            l.proprietaire = m->idiag_uid;
            return l;
        }
        return std::nullopt;
    }

    int fd_ = -1;
    std::uint32_t sequence_ = 0;
};

// Repli quand le noyau n'a pas inet_diag (module absent d'un système minimal) : toute la table
// de /proc/net/tcp, lue une fois pour le lot.
class TableProc {
  public:
    const std::vector<LigneTcp>& lignes() {
        if (!lue_) {
            lue_ = true;
            std::ifstream fichier("/proc/net/tcp");
            std::ostringstream texte;
            texte << fichier.rdbuf();
            lignes_ = lire_table_tcp_linux(texte.str());
        }
        return lignes_;
    }

  private:
    bool lue_ = false;
    std::vector<LigneTcp> lignes_;
};

VuePair vue_du_pair(DiagnosticSockets& diagnostic, TableProc& repli, int fd) {
    sockaddr_storage pair{};
    sockaddr_storage nous{};
    socklen_t t1 = sizeof pair;
    socklen_t t2 = sizeof nous;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&pair), &t1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&nous), &t2) != 0) {
        return {};
    }
    const auto a_pair = lire_sockaddr(pair);
    const auto a_nous = lire_sockaddr(nous);
    std::optional<std::uint32_t> uid;
    if (const auto ligne = diagnostic.chercher(a_pair, a_nous)) {
        const LigneTcp une[] = {*ligne};
        uid = proprietaire_connexion(une, a_pair, a_nous);
    } else if (!diagnostic.chercher(a_nous, a_pair)) {
        // Même notre propre bout est inconnu : le noyau ne répond pas, la table le dira.
        uid = proprietaire_connexion(repli.lignes(), a_pair, a_nous);
    }
    if (!uid) return {};
    return VuePair{VuePair::Etat::connu, IdentitePair{std::to_string(*uid)}};
}

}  // namespace

std::vector<VuePair> voir_pairs(std::span<const Connexion* const> connexions) {
    DiagnosticSockets diagnostic;
    TableProc repli;
    std::vector<VuePair> vues;
    vues.reserve(connexions.size());
    for (const auto* c : connexions) vues.push_back(vue_du_pair(diagnostic, repli, c->etat_->fd));
    return vues;
}

Resultat<IdentitePair> identite_pair(const Connexion& connexion) {
    const Connexion* une[] = {&connexion};
    auto vue = voir_pairs(une).front();
    if (vue.etat != VuePair::Etat::connu) {
        return echec(std::string("propriétaire de la connexion inconnu"));
    }
    return std::move(vue.identite);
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
