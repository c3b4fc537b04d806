#include "commun/base64.hpp"

#include <gtest/gtest.h>

#include <random>

namespace velmora::base64 {
namespace {

TEST(Base64, VecteursEnAlphabetUrl) {
    struct Cas {
        std::string octets;
        std::string texte;
    };
    const Cas cas[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "-_8"},
        {"\xff\xff\xff", "____"},
        {std::string("\0", 1), "AA"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(encoder(c.octets), c.texte);
        const auto d = decoder(c.texte);
        ASSERT_TRUE(d) << c.texte << " : " << d.message();
        EXPECT_EQ(*d, c.octets);
    }
}

TEST(Base64, DecodageStrict) {
    struct Cas {
        std::string texte;
        std::string debut_message;
    };
    const Cas cas[] = {
        {"Zg==", "Base64 invalide : le remplissage « = » n’est pas admis (position 3)."},
        {"Zm9v+", "Base64 invalide : caractère hors de l’alphabet (position 5)."},
        {"Zm/v", "Base64 invalide : caractère hors de l’alphabet (position 3)."},
        {"Zm 9v", "Base64 invalide : caractère hors de l’alphabet (position 3)."},
        {"Zm9v\n", "Base64 invalide : caractère hors de l’alphabet (position 5)."},
        {"Z", "Base64 invalide : longueur impossible (1 caractères)."},
        {"Zm9vY", "Base64 invalide : longueur impossible (5 caractères)."},
        {"Zh", "Base64 invalide : le dernier caractère porte des bits non nuls."},
        {"Zm9", "Base64 invalide : le dernier caractère porte des bits non nuls."},
    };
    for (const auto& c : cas) {
        const auto d = decoder(c.texte);
        ASSERT_FALSE(d) << c.texte;
        EXPECT_EQ(d.message(), c.debut_message);
    }
}

TEST(Base64, AllerRetour) {
    std::mt19937 alea(7);
    for (int n = 0; n < 300; ++n) {
        std::string octets(static_cast<std::size_t>(n), '\0');
        for (auto& o : octets) o = static_cast<char>(alea());
        const std::string texte = encoder(octets);
        EXPECT_EQ(texte.find_first_of("=+/"), std::string::npos);
        const auto d = decoder(texte);
        ASSERT_TRUE(d) << d.message();
        EXPECT_EQ(*d, octets);
    }
}

}  // namespace
}  // namespace velmora::base64
