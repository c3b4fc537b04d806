#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "image/lecteur_gzip.hpp"
#include "plateforme/peripherique.hpp"
#include "soutien/disques_faux.hpp"

namespace {

constexpr std::size_t Mio = 1 << 20;

// Un membre gzip unique de `blocs` Mio de zéros, sans compresser 4 Gio : après un
// Z_FULL_FLUSH, deflate produit les mêmes octets pour le même Mio d'entrée.
std::vector<std::uint8_t> membre_de_zeros(std::uint64_t blocs) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<std::uint8_t> zeros(Mio), tampon(1 << 16);
    const auto passe = [&](int mode, std::size_t n) {
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(n);
        std::vector<std::uint8_t> sortie;
        do {
            z.next_out = tampon.data();
            z.avail_out = static_cast<uInt>(tampon.size());
            deflate(&z, mode);
            sortie.insert(sortie.end(), tampon.begin(), tampon.end() - z.avail_out);
        } while (z.avail_out == 0);
        return sortie;
    };
    auto flux = passe(Z_FULL_FLUSH, Mio);
    const auto repete = passe(Z_FULL_FLUSH, Mio);
    EXPECT_EQ(passe(Z_FULL_FLUSH, Mio), repete);
    auto fin = passe(Z_FINISH, 0);
    deflateEnd(&z);
    fin.resize(fin.size() - 8);  // la queue de zlib vaut pour 3 Mio : on écrit la nôtre
    for (std::uint64_t i = 1; i < blocs; ++i) flux.insert(flux.end(), repete.begin(), repete.end());
    flux.insert(flux.end(), fin.begin(), fin.end());

    const uLong crc_bloc = crc32(0, zeros.data(), static_cast<uInt>(Mio));
    uLong crc = crc_bloc;
    for (std::uint64_t i = 1; i < blocs; ++i) crc = crc32_combine(crc, crc_bloc, Mio);
    const std::uint64_t taille = blocs * Mio;
    for (int i = 0; i < 4; ++i) flux.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    for (int i = 0; i < 4; ++i) flux.push_back(static_cast<std::uint8_t>(taille >> (8 * i)));
    return flux;
}

TEST(LecteurGzip, MembreDePlusDe4Gio) {
    const std::uint64_t blocs = 4096 + 3;  // au-delà des compteurs 32 bits de zlib
    const auto gz = membre_de_zeros(blocs);
    velmora::soutien::DisqueMemoire source(gz.size());
    ASSERT_TRUE(velmora::plateforme::ecrire_tout(source, gz));
    ASSERT_TRUE(source.positionner(0));
    velmora::image::LecteurGzip lecteur(source);
    std::vector<std::uint8_t> tampon(Mio);
    std::uint64_t total = 0;
    for (;;) {
        auto n = lecteur.lire(tampon);
        ASSERT_TRUE(n) << n.message() << " après " << total << " octets";
        if (*n == 0) break;
        total += *n;
    }
    EXPECT_EQ(total, blocs * Mio);
}

}  // namespace
