// Adresse de socket (IP et port), sous sa forme texte standard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct AdresseSocket {
    bool ipv6 = false;
    std::array<std::uint8_t, 16> ip{};  // IPv4 : les 4 premiers octets
    std::uint16_t port = 0;
    std::uint32_t portee = 0;  // identifiant de portée IPv6 (%n), 0 sinon
    friend bool operator==(const AdresseSocket&, const AdresseSocket&) = default;
};

// "127.0.0.1:5000", "[::1]:5000".
std::string texte_adresse(const AdresseSocket& adresse);
// Lit la forme texte standard d'une adresse IPv4 ou IPv6 avec son port.
std::optional<AdresseSocket> lire_adresse(std::string_view texte);

}  // namespace velmora
