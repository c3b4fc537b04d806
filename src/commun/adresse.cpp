#include "commun/adresse.hpp"

#include <charconv>

namespace velmora {

namespace {

// Analyse à reculons possibles : chaque lecture qui échoue remet la position où elle était.
class Analyse {
  public:
    explicit Analyse(std::string_view t) : t_(t) {}
    bool fini() const { return i_ == t_.size(); }
    std::size_t position() const { return i_; }
    void revenir(std::size_t p) { i_ = p; }

    bool caractere(char c) {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    // Nombre en base `base`, au plus `max_chiffres` chiffres (0 : sans limite), sans dépasser
    // `max` ; un zéro de tête n'est admis que si `zero_tete`.
    bool nombre(unsigned base, std::size_t max_chiffres, std::uint32_t max, bool zero_tete,
                std::uint32_t& valeur) {
        const std::size_t debut = i_;
        std::uint64_t v = 0;
        std::size_t n = 0;
        while (i_ < t_.size()) {
            const int c = chiffre(t_[i_], base);
            if (c < 0) break;
            v = v * base + static_cast<unsigned>(c);
            ++n;
            ++i_;
            if (v > max || (max_chiffres && n > max_chiffres)) return echec(debut);
        }
        if (n == 0 || (!zero_tete && n > 1 && t_[debut] == '0')) return echec(debut);
        valeur = static_cast<std::uint32_t>(v);
        return true;
    }

    bool ipv4(std::array<std::uint8_t, 4>& octets) {
        const std::size_t debut = i_;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint32_t v = 0;
            if ((k > 0 && !caractere('.')) || !nombre(10, 3, 255, false, v)) return echec(debut);
            octets[k] = static_cast<std::uint8_t>(v);
        }
        return true;
    }

    // Groupes séparés par « : », avec une IPv4 finale possible ; rend leur nombre.
    std::size_t groupes(std::uint16_t* g, std::size_t limite, bool& avec_ipv4) {
        avec_ipv4 = false;
        for (std::size_t k = 0; k < limite; ++k) {
            const std::size_t avant = i_;
            if (k + 1 < limite) {
                std::array<std::uint8_t, 4> o{};
                if ((k == 0 || caractere(':')) && ipv4(o)) {
                    g[k] = static_cast<std::uint16_t>(o[0] << 8 | o[1]);
                    g[k + 1] = static_cast<std::uint16_t>(o[2] << 8 | o[3]);
                    avec_ipv4 = true;
                    return k + 2;
                }
                revenir(avant);
            }
            std::uint32_t v = 0;
            if ((k > 0 && !caractere(':')) || !nombre(16, 4, 0xFFFF, true, v)) {
                revenir(avant);
                return k;
            }
            g[k] = static_cast<std::uint16_t>(v);
        }
        return limite;
    }

    bool ipv6(std::array<std::uint16_t, 8>& g) {
        const std::size_t debut = i_;
        g = {};
        bool avec_ipv4 = false;
        const std::size_t tete = groupes(g.data(), 8, avec_ipv4);
        if (tete == 8) return true;
        if (avec_ipv4 || !caractere(':') || !caractere(':')) return echec(debut);
        std::uint16_t queue[7] = {};
        const std::size_t n = groupes(queue, 7 - tete, avec_ipv4);
        for (std::size_t k = 0; k < n; ++k) g[8 - n + k] = queue[k];
        return true;
    }

  private:
    static int chiffre(char c, unsigned base) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
    }
    bool echec(std::size_t debut) {
        i_ = debut;
        return false;
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

std::string hex(std::uint16_t v) {
    char tampon[8];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v, 16);
    return std::string(tampon, r.ptr);
}

std::string texte_ipv6(const std::array<std::uint8_t, 16>& ip) {
    std::uint16_t g[8];
    for (int k = 0; k < 8; ++k) g[k] = static_cast<std::uint16_t>(ip[2 * k] << 8 | ip[2 * k + 1]);
    const bool mappee =
        g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF;
    if (mappee) {
        return "::ffff:" + std::to_string(ip[12]) + "." + std::to_string(ip[13]) + "." +
               std::to_string(ip[14]) + "." + std::to_string(ip[15]);
    }
    // La plus longue suite de groupes nuls (la première en cas d'égalité), si elle en a deux.
    int debut = 0, longueur = 0;
    for (int k = 0, courant = 0; k < 8; ++k) {
        courant = g[k] == 0 ? courant + 1 : 0;
        if (courant > longueur) {
            longueur = courant;
            debut = k - courant + 1;
        }
    }
    const auto suite = [&](int de, int a) {
        std::string s;
        for (int k = de; k < a; ++k) {
            if (k > de) s += ':';
            s += hex(g[k]);
        }
        return s;
    };
    if (longueur <= 1) return suite(0, 8);
    std::string s = suite(0, debut);
    s += "::";
    s += suite(debut + longueur, 8);
    return s;
}

}  // namespace

std::string texte_adresse(const AdresseSocket& a) {
    std::string s;
    if (!a.ipv6) {
        for (int k = 0; k < 4; ++k) {
            if (k) s += '.';
            s += std::to_string(a.ip[k]);
        }
    } else {
        s += '[';
        s += texte_ipv6(a.ip);
        if (a.portee) {
            s += '%';
            s += std::to_string(a.portee);
        }
        s += ']';
    }
    s += ':';
    s += std::to_string(a.port);
    return s;
}

std::optional<AdresseSocket> lire_adresse(std::string_view texte) {
    AdresseSocket a;
    std::uint32_t port = 0;
    {
        Analyse p(texte);
        std::array<std::uint8_t, 4> o{};
        if (p.ipv4(o) && p.caractere(':') && p.nombre(10, 0, 0xFFFF, true, port) && p.fini()) {
            for (int k = 0; k < 4; ++k) a.ip[k] = o[k];
            a.port = static_cast<std::uint16_t>(port);
            return a;
        }
    }
    Analyse p(texte);
    std::array<std::uint16_t, 8> g{};
    if (!p.caractere('[') || !p.ipv6(g)) return std::nullopt;
    std::uint32_t portee = 0;
    const std::size_t avant = p.position();
    if (!(p.caractere('%') && p.nombre(10, 0, 0xFFFFFFFF, true, portee))) {
        p.revenir(avant);
        portee = 0;
    }
    if (!p.caractere(']') || !p.caractere(':') || !p.nombre(10, 0, 0xFFFF, true, port) ||
        !p.fini()) {
        return std::nullopt;
    }
    a.ipv6 = true;
    for (int k = 0; k < 8; ++k) {
        a.ip[2 * k] = static_cast<std::uint8_t>(g[k] >> 8);
        a.ip[2 * k + 1] = static_cast<std::uint8_t>(g[k] & 0xFF);
    }
    a.port = static_cast<std::uint16_t>(port);
    a.portee = portee;
    return a;
}

}  // namespace velmora
