#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plateforme/sha256.hpp"
#include "soutien/archives.hpp"

namespace {

using velmora::soutien::sha256_hex;

std::span<const std::uint8_t> octets(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, VecteursConnus) {
    EXPECT_EQ(sha256_hex(octets("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(octets("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(octets(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, MorceauxQuelconquesMemeEmpreinte) {
    std::vector<std::uint8_t> donnees(200000);
    for (std::size_t i = 0; i < donnees.size(); ++i)
        donnees[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    velmora::plateforme::Sha256 entier;
    entier.ajouter(donnees);
    velmora::plateforme::Sha256 morceaux;
    std::size_t pos = 0;
    for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 4096u, 100000u}) {
        morceaux.ajouter(std::span(donnees).subspan(pos, n));
        pos += n;
    }
    morceaux.ajouter(std::span(donnees).subspan(pos));
    EXPECT_EQ(entier.finir(), morceaux.finir());
}

}  // namespace
