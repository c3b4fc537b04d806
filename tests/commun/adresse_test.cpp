#include "commun/adresse.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Adresse, FormesAdmisesEtTexteStandard) {
    struct Cas {
        std::string texte;
        std::string standard;  // vide : refusée
    };
    const Cas cas[] = {
        {"127.0.0.1:5000", "127.0.0.1:5000"},
        {"0.0.0.0:0", "0.0.0.0:0"},
        {"255.255.255.255:65535", "255.255.255.255:65535"},
        {"1.2.3.4:00080", "1.2.3.4:80"},
        {"[::1]:5000", "[::1]:5000"},
        {"[::]:1", "[::]:1"},
        {"[0:0:0:0:0:0:0:1]:80", "[::1]:80"},
        {"[2001:DB8::1]:443", "[2001:db8::1]:443"},
        {"[fe80::1%3]:80", "[fe80::1%3]:80"},
        {"[::ffff:192.168.0.1]:8", "[::ffff:192.168.0.1]:8"},
        {"[::1.2.3.4]:1", "[::102:304]:1"},
        {"[1:0:0:2:0:0:0:3]:1", "[1:0:0:2::3]:1"},
        {"[1:0:0:2:0:0:3:4]:1", "[1::2:0:0:3:4]:1"},
        {"[1:2:3:4:5:6:7:0]:1", "[1:2:3:4:5:6:7:0]:1"},
        {"[1:2:3:4:5:6:7:8]:1", "[1:2:3:4:5:6:7:8]:1"},
        {"[1:2:3:4:5:6:1.2.3.4]:1", "[1:2:3:4:5:6:102:304]:1"},
        {"256.0.0.1:1", ""},
        {"01.2.3.4:1", ""},
        {"1.2.3:1", ""},
        {"1.2.3.4", ""},
        {"1.2.3.4:", ""},
        {"1.2.3.4:65536", ""},
        {" 1.2.3.4:1", ""},
        {"1.2.3.4:1 ", ""},
        {"1.2.3.4.5:1", ""},
        {"localhost:80", ""},
        {"[::1]", ""},
        {"::1:80", ""},
        {"[::1]:80x", ""},
        {"[1::2::3]:1", ""},
        {"[12345::]:1", ""},
        {"[1.2.3.4::]:1", ""},
        {"[::1%]:1", ""},
        {"[1:2:3:4:5:6:7:8:9]:1", ""},
        {"", ""},
    };
    for (const auto& c : cas) {
        const auto a = lire_adresse(c.texte);
        if (c.standard.empty()) {
            EXPECT_FALSE(a) << c.texte;
            continue;
        }
        ASSERT_TRUE(a) << c.texte;
        EXPECT_EQ(texte_adresse(*a), c.standard);
        EXPECT_EQ(lire_adresse(texte_adresse(*a)), a);
    }
}

TEST(Adresse, Champs) {
    const auto a = lire_adresse("10.1.2.3:65535");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ipv6);
    EXPECT_EQ(a->ip[0], 10);
    EXPECT_EQ(a->ip[3], 3);
    EXPECT_EQ(a->port, 65535);
    const auto b = lire_adresse("[fe80::2%4294967295]:7");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->ipv6);
    EXPECT_EQ(b->ip[0], 0xfe);
    EXPECT_EQ(b->ip[15], 2);
    EXPECT_EQ(b->portee, 4294967295u);
}

}  // namespace
}  // namespace velmora
