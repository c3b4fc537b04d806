// winsock2.h avant windows.h, sinon l'ancien winsock.h entre en conflit.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// Types seulement : iphlpapi.dll est chargée à l'exécution, depuis le dossier système.
#include <iphlpapi.h>

#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/reseau.hpp"
#include "plateforme/table_tcp.hpp"
#include "plateforme/windows/chaines.hpp"
#include "plateforme/windows/poignee.hpp"

namespace velmora::plateforme {

namespace {

std::string texte_wsa() {
    return texte_erreur_systeme(static_cast<std::uint32_t>(::WSAGetLastError()));
}

// WSAStartup une seule fois pour tout le processus ; jamais défait, la sortie s'en charge.
Succes demarrer_winsock() {
    static const int code = [] {
        WSADATA donnees;
        return ::WSAStartup(MAKEWORD(2, 2), &donnees);
    }();
    if (code != 0) return echec(texte_erreur_systeme(static_cast<std::uint32_t>(code)));
    return {};
}

// Sans héritage : PowerShell, lancé pendant l'écoute, ne doit garder aucune socket ouverte.
SOCKET nouvelle_socket(int famille) {
    return ::WSASocketW(famille, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

Succes mode_bloquant(SOCKET s, bool bloquant) {
    u_long non_bloquant = bloquant ? 0 : 1;
    if (::ioctlsocket(s, FIONBIO, &non_bloquant) != 0) return echec(texte_wsa());
    return {};
}

Succes delai_socket(SOCKET s, int option, std::chrono::milliseconds delai) {
    const DWORD ms = static_cast<DWORD>(delai.count());
    if (::setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) != 0) {
        return echec(texte_wsa());
    }
    return {};
}

int remplir_sockaddr(const AdresseSocket& a, sockaddr_storage& s) {
    std::memset(&s, 0, sizeof s);
    if (a.ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&s);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = ::htons(a.port);
        std::memcpy(&v6->sin6_addr, a.ip.data(), 16);
        v6->sin6_scope_id = a.portee;
        return sizeof(sockaddr_in6);
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&s);
    v4->sin_family = AF_INET;
    v4->sin_port = ::htons(a.port);
    std::memcpy(&v4->sin_addr, a.ip.data(), 4);
    return sizeof(sockaddr_in);
}

AdresseSocket lire_sockaddr(const sockaddr_storage& s) {
    AdresseSocket a;
    if (s.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&s);
        a.ipv6 = true;
        std::memcpy(a.ip.data(), &v6->sin6_addr, 16);
        a.port = ::ntohs(v6->sin6_port);
        a.portee = v6->sin6_scope_id;
    } else {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&s);
        std::memcpy(a.ip.data(), &v4->sin_addr, 4);
        a.port = ::ntohs(v4->sin_port);
    }
    return a;
}

}  // namespace

// ---------------------------------------------------------------- Connexion

struct Connexion::Etat {
    SOCKET s = INVALID_SOCKET;
    ~Etat() {
        if (s != INVALID_SOCKET) ::closesocket(s);
    }
};

Connexion::Connexion(std::unique_ptr<Etat> e) : etat_(std::move(e)) {}
Connexion::Connexion(Connexion&&) noexcept = default;
Connexion& Connexion::operator=(Connexion&&) noexcept = default;
Connexion::~Connexion() = default;

Succes Connexion::delai_lecture(std::optional<std::chrono::milliseconds> delai) {
    // 0 veut dire « sans limite » pour SO_RCVTIMEO.
    return delai_socket(etat_->s, SO_RCVTIMEO, delai.value_or(std::chrono::milliseconds(0)));
}

Succes Connexion::delai_envoi(std::chrono::milliseconds delai) {
    return delai_socket(etat_->s, SO_SNDTIMEO, delai);
}

Resultat<std::size_t> Connexion::lire(std::span<std::uint8_t> tampon) {
    const int voulu = static_cast<int>(tampon.size() > INT_MAX ? INT_MAX : tampon.size());
    for (;;) {
        const int n = ::recv(etat_->s, reinterpret_cast<char*>(tampon.data()), voulu, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (::WSAGetLastError() != WSAEINTR) return echec(texte_wsa());
    }
}

Resultat<std::optional<std::size_t>> Connexion::lire_disponible(std::span<std::uint8_t> tampon) {
    // Winsock n'a pas MSG_DONTWAIT : une socket lisible (octets, fin ou erreur) ne fait pas
    // attendre recv.
    fd_set lecture;
    FD_ZERO(&lecture);
    FD_SET(etat_->s, &lecture);
    timeval immediat{};
    const int r = ::select(0, &lecture, nullptr, nullptr, &immediat);
    if (r == SOCKET_ERROR) return echec(texte_wsa());
    if (r == 0) return std::optional<std::size_t>();
    auto n = lire(tampon);
    if (!n) return n.echec();
    return std::optional<std::size_t>(*n);
}

Resultat<bool> Connexion::attendre_lisible(std::chrono::milliseconds delai) {
    // select plutôt qu'un délai de réception : après un recv expiré, Winsock laisse la
    // connexion dans un état indéterminé.
    fd_set lecture;
    FD_ZERO(&lecture);
    FD_SET(etat_->s, &lecture);
    timeval tv{};
    tv.tv_sec = static_cast<long>(delai.count() / 1000);
    tv.tv_usec = static_cast<long>((delai.count() % 1000) * 1000);
    const int r = ::select(0, &lecture, nullptr, nullptr, &tv);
    if (r == SOCKET_ERROR) return echec(texte_wsa());
    return r > 0;
}

bool Connexion::fermee_par_l_autre_bout() {
    auto lisible = attendre_lisible(std::chrono::milliseconds(0));
    if (!lisible) return true;
    if (!*lisible) return false;
    // Lisible : des octets, une fin de flux (0) ou une réinitialisation (WSAECONNRESET) ;
    // MSG_PEEK ne consomme rien, et une socket lisible ne fait pas attendre recv.
    char octet = 0;
    const int n = ::recv(etat_->s, &octet, 1, MSG_PEEK);
    if (n > 0) return false;
    return true;
}

Succes Connexion::envoyer(std::span<const std::uint8_t> donnees) {
    while (!donnees.empty()) {
        const int voulu = static_cast<int>(donnees.size() > INT_MAX ? INT_MAX : donnees.size());
        const int n = ::send(etat_->s, reinterpret_cast<const char*>(donnees.data()), voulu, 0);
        if (n == SOCKET_ERROR) {
            if (::WSAGetLastError() == WSAEINTR) continue;
            return echec(texte_wsa());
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
    auto winsock = demarrer_winsock();
    if (!winsock) return winsock.echec();
    sockaddr_storage s;
    const int taille = remplir_sockaddr(adresse, s);
    auto etat = std::make_unique<Connexion::Etat>();
    etat->s = nouvelle_socket(s.ss_family);
    if (etat->s == INVALID_SOCKET) return echec(texte_wsa());
    // Non bloquant le temps de l'établissement, pour borner l'attente.
    auto non_bloquant = mode_bloquant(etat->s, false);
    if (!non_bloquant) return non_bloquant.echec();
    if (::connect(etat->s, reinterpret_cast<const sockaddr*>(&s), taille) != 0) {
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return echec(texte_wsa());
        fd_set ecriture;
        fd_set erreur;
        FD_ZERO(&ecriture);
        FD_ZERO(&erreur);
        FD_SET(etat->s, &ecriture);
        FD_SET(etat->s, &erreur);
        timeval tv{};
        tv.tv_sec = static_cast<long>(delai.count() / 1000);
        tv.tv_usec = static_cast<long>((delai.count() % 1000) * 1000);
        const int r = ::select(0, nullptr, &ecriture, &erreur, &tv);
        if (r == SOCKET_ERROR) return echec(texte_wsa());
        if (r == 0) return echec(texte_erreur_systeme(WSAETIMEDOUT));
        int code = 0;
        int longueur = sizeof code;
        if (::getsockopt(etat->s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code),
                         &longueur) != 0) {
            return echec(texte_wsa());
        }
        if (code != 0) return echec(texte_erreur_systeme(static_cast<std::uint32_t>(code)));
        if (!FD_ISSET(etat->s, &ecriture)) return echec(texte_erreur_systeme(WSAECONNREFUSED));
    }
    auto bloquant = mode_bloquant(etat->s, true);
    if (!bloquant) return bloquant.echec();
    return Connexion(std::move(etat));
}

// ---------------------------------------------------------------- Écoute

struct Ecouteur::Etat {
    SOCKET s = INVALID_SOCKET;
    ~Etat() {
        if (s != INVALID_SOCKET) ::closesocket(s);
    }
};

Ecouteur::Ecouteur(std::unique_ptr<Etat> e) : etat_(std::move(e)) {}
Ecouteur::Ecouteur(Ecouteur&&) noexcept = default;
Ecouteur& Ecouteur::operator=(Ecouteur&&) noexcept = default;
Ecouteur::~Ecouteur() = default;

Resultat<Ecouteur> ecouter_boucle_locale() {
    auto winsock = demarrer_winsock();
    if (!winsock) return winsock.echec();
    auto etat = std::make_unique<Ecouteur::Etat>();
    etat->s = nouvelle_socket(AF_INET);
    if (etat->s == INVALID_SOCKET) return echec(texte_wsa());
    // Personne d'autre ne doit pouvoir se lier au même port : sans cela, pas d'écoute.
    BOOL exclusif = TRUE;
    if (::setsockopt(etat->s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&exclusif), sizeof exclusif) != 0) {
        return echec(texte_wsa());
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::bind(etat->s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(etat->s, SOMAXCONN) != 0) {
        return echec(texte_wsa());
    }
    auto non_bloquant = mode_bloquant(etat->s, false);
    if (!non_bloquant) return non_bloquant.echec();
    return Ecouteur(std::move(etat));
}

Resultat<AdresseSocket> Ecouteur::adresse_locale() const {
    sockaddr_storage s{};
    int taille = sizeof s;
    if (::getsockname(etat_->s, reinterpret_cast<sockaddr*>(&s), &taille) != 0) {
        return echec(texte_wsa());
    }
    return lire_sockaddr(s);
}

Resultat<std::optional<Connexion>> Ecouteur::accepter() {
    for (;;) {
        const SOCKET s = ::accept(etat_->s, nullptr, nullptr);
        if (s == INVALID_SOCKET) {
            const int code = ::WSAGetLastError();
            if (code == WSAEWOULDBLOCK) return std::optional<Connexion>();
            // Une connexion réinitialisée avant d'être acceptée : on passe à la suivante.
            if (code == WSAEINTR || code == WSAECONNRESET) continue;
            return echec(texte_erreur_systeme(static_cast<std::uint32_t>(code)));
        }
        auto etat = std::make_unique<Connexion::Etat>();
        etat->s = s;
        ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        // La socket acceptée hérite du mode non bloquant de l'écoute.
        auto bloquant = mode_bloquant(s, true);
        if (!bloquant) return bloquant.echec();
        return std::optional<Connexion>(Connexion(std::move(etat)));
    }
}

// ---------------------------------------------------------------- Propriétaire du pair

namespace {

using FonctionTableTcp = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);

FonctionTableTcp table_tcp_etendue() {
    static const FonctionTableTcp f = [] {
        const HMODULE module =
            ::LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return static_cast<FonctionTableTcp>(nullptr);
        return reinterpret_cast<FonctionTableTcp>(
            reinterpret_cast<void (*)()>(::GetProcAddress(module, "GetExtendedTcpTable")));
    }();
    return f;
}

Resultat<std::vector<LigneTcp>> lire_table_tcp() {
    const auto f = table_tcp_etendue();
    if (f == nullptr) return echec(texte_derniere_erreur());
    std::vector<std::uint8_t> tampon;
    DWORD taille = 0;
    DWORD code = ERROR_INSUFFICIENT_BUFFER;
    // La table peut grandir entre deux appels : on recommence avec la taille annoncée.
    for (int essai = 0; essai < 8 && code == ERROR_INSUFFICIENT_BUFFER; ++essai) {
        tampon.resize(taille + 1024);
        taille = static_cast<DWORD>(tampon.size());
        code = f(tampon.data(), &taille, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    }
    if (code != NO_ERROR) return echec(texte_erreur_systeme(code));
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(tampon.data());
    std::vector<LigneTcp> lignes;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const auto& r = table->table[i];
        LigneTcp l;
        std::memcpy(l.locale.ip.data(), &r.dwLocalAddr, 4);
        std::memcpy(l.distante.ip.data(), &r.dwRemoteAddr, 4);
        l.locale.port = ::ntohs(static_cast<u_short>(r.dwLocalPort));
        l.distante.port = ::ntohs(static_cast<u_short>(r.dwRemotePort));
        l.etablie = r.dwState == MIB_TCP_STATE_ESTAB;
        // Le PID 0 n'est le propriétaire de personne (Wine le donne pour toutes).
        l.rattachee = r.dwOwningPid != 0;
        l.proprietaire = r.dwOwningPid;
        lignes.push_back(l);
    }
    return lignes;
}

Resultat<IdentitePair> image_du_processus(HANDLE processus) {
    std::wstring tampon(32768, L'\0');
    DWORD n = static_cast<DWORD>(tampon.size());
    if (!::QueryFullProcessImageNameW(processus, 0, tampon.data(), &n)) {
        return echec(texte_derniere_erreur());
    }
    tampon.resize(n);
    return IdentitePair{windows::vers_wtf8(tampon)};
}

struct Adresses {
    AdresseSocket pair;
    AdresseSocket nous;
    bool lues = false;
};

Adresses adresses(const Connexion::Etat& etat) {
    sockaddr_storage pair{};
    sockaddr_storage nous{};
    int t1 = sizeof pair;
    int t2 = sizeof nous;
    if (::getpeername(etat.s, reinterpret_cast<sockaddr*>(&pair), &t1) != 0 ||
        ::getsockname(etat.s, reinterpret_cast<sockaddr*>(&nous), &t2) != 0) {
        return {};
    }
    return {lire_sockaddr(pair), lire_sockaddr(nous), true};
}

// Un processus propriétaire, ouvert une fois par relevé : sa poignée tenue empêche la
// réutilisation de son PID jusqu'à la confirmation.
struct Proprietaire {
    windows::Poignee poignee;
    VuePair vue;
};

}  // namespace

std::vector<VuePair> voir_pairs(std::span<const Connexion* const> connexions) {
    std::vector<VuePair> vues(connexions.size());
    auto table = lire_table_tcp();
    if (!table) return vues;
    std::vector<Adresses> adr;
    std::vector<std::optional<std::uint32_t>> pids;
    std::map<std::uint32_t, Proprietaire> proprietaires;
    bool ouverts = false;
    for (const auto* c : connexions) {
        adr.push_back(adresses(*c->etat_));
        const auto& a = adr.back();
        pids.push_back(a.lues ? proprietaire_connexion(*table, a.pair, a.nous) : std::nullopt);
        if (!pids.back() || proprietaires.count(*pids.back())) continue;
        auto& p = proprietaires[*pids.back()];
        p.poignee.h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pids.back());
        if (!p.poignee.ok()) {
            p.vue = vue_processus_ferme(::GetLastError());
            continue;
        }
        ouverts = true;
        auto image = image_du_processus(p.poignee.h);
        if (image) p.vue = VuePair{VuePair::Etat::connu, std::move(*image)};
    }
    // Les poignées tenues, un second relevé confirme que chaque connexion est toujours au même
    // PID : l'image lue est bien celle du pair.
    std::optional<std::vector<LigneTcp>> confirmation;
    if (ouverts) {
        auto encore = lire_table_tcp();
        if (encore) confirmation = std::move(*encore);
    }
    for (std::size_t i = 0; i < connexions.size(); ++i) {
        if (!pids[i]) continue;
        const auto& p = proprietaires.at(*pids[i]);
        if (p.poignee.ok()) {
            if (!confirmation) continue;
            const auto encore = proprietaire_connexion(*confirmation, adr[i].pair, adr[i].nous);
            if (encore != pids[i]) continue;
        }
        vues[i] = p.vue;
    }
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
    return identite_processus_courant();
}

Resultat<IdentitePair> identite_processus_courant() {
    return image_du_processus(::GetCurrentProcess());
}

std::uint32_t code_connexion_refusee() {
    return WSAECONNREFUSED;
}

}  // namespace velmora::plateforme
