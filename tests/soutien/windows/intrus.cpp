#include "soutien/pairs.hpp"

namespace velmora::soutien {

// Un autre compte Windows demanderait ses identifiants : pas ici.
std::optional<bool> intrus_d_un_autre_compte(const AdresseSocket&, const std::string&) {
    return std::nullopt;
}

}  // namespace velmora::soutien
