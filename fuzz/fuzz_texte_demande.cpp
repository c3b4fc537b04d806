// Texte de demande quelconque : Base64 strict (un seul texte par suite d'octets), puis JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commun/base64.hpp"
#include "installateur/demande.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto octets = velmora::base64::decoder(texte);
    if (octets && velmora::base64::encoder(*octets) != texte) __builtin_trap();
    const auto demande = velmora::installateur::decoder_demande(texte);
    if (demande) {
        const auto encode = velmora::installateur::encoder_demande(*demande);
        if (!encode) __builtin_trap();
    }
    return 0;
}
