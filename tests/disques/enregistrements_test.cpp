#include "disques/windows/enregistrements.hpp"

#include <gtest/gtest.h>

namespace velmora::disques {
namespace {

std::string faute(std::string_view texte) {
    const auto r = lire_entrees(texte);
    return r ? "" : r.message();
}

TEST(DisqueJson, FautesDeLaRequete) {
    struct Cas {
        std::string texte;
        std::string message;
    };
    const Cas cas[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
        {"null", "invalid type: null, expected a sequence at line 1 column 4"},
        {R"({"Number":1,"Size":2,"LogicalSectorSize":512})",
         "invalid type: map, expected a sequence at line 1 column 1"},
        {R"([{"Number":1}])", "missing field `Size` at line 1 column 13"},
        {R"([{"Number":-1,"Size":1,"LogicalSectorSize":512}])",
         "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {R"([{"Number":1,"Size":1,"LogicalSectorSize":512.0}])",
         "invalid type: floating point `512.0`, expected u32 at line 1 column 47"},
        {R"([{"Number":1,"Size":1,"LogicalSectorSize":4294967296}])",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 52"},
        {R"([{"Number":1,"Size":-1,"LogicalSectorSize":512}])",
         "invalid value: integer `-1`, expected u64 at line 1 column 22"},
        {R"([{"Number":1,"Size":18446744073709551616,"LogicalSectorSize":512}])",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 40"},
        {R"([{"Number":-0,"Size":1,"LogicalSectorSize":512}])",
         "invalid type: floating point `-0`, expected u32 at line 1 column 13"},
        {R"([{"Number":1,"Size":-0,"LogicalSectorSize":512}])",
         "invalid type: floating point `-0`, expected u64 at line 1 column 22"},
        // Valeurs d'une autre sorte : un tableau ou un objet se place sur le caractère lu avant
        // lui, une chaîne, un booléen ou null sur leur dernier caractère.
        {R"([{"Number":1,"Size":2,"LogicalSectorSize":512,"Path":[]}])",
         "invalid type: sequence, expected a string at line 1 column 53"},
        {R"([{"Number":1,"Size":2,"LogicalSectorSize":512,"UniqueId": {}}])",
         "invalid type: map, expected a string at line 1 column 58"},
        {R"([{"Number":{},"Size":2,"LogicalSectorSize":512}])",
         "invalid type: map, expected u32 at line 1 column 11"},
        {R"([{"Number":1,"Size":[1],"LogicalSectorSize":512}])",
         "invalid type: sequence, expected u64 at line 1 column 20"},
        {R"([{"Number":"1","Size":2,"LogicalSectorSize":512}])",
         "invalid type: string \"1\", expected u32 at line 1 column 14"},
        {R"([{"Number":1,"Size":2,"LogicalSectorSize":false}])",
         "invalid type: boolean `false`, expected u32 at line 1 column 47"},
        {R"([{"Number":1,"Size":2,"LogicalSectorSize":512,"FriendlyName":true}])",
         "invalid type: boolean `true`, expected a string at line 1 column 65"},
        {R"([{"Number":null,"Size":2,"LogicalSectorSize":512}])",
         "invalid type: null, expected u32 at line 1 column 15"},
        {R"([[]])", "invalid length 0, expected struct Entree with 6 elements at line 1 column 3"},
        {R"(["x"])", "invalid type: string \"x\", expected struct Entree at line 1 column 4"},
        {R"([true])", "invalid type: boolean `true`, expected struct Entree at line 1 column 5"},
        {"[\n{\"Number\":1,\"Size\":2,\"LogicalSectorSize\":512,\"Path\":\n[]}]",
         "invalid type: sequence, expected a string at line 3 column 1"},
        {"\"x\"", "invalid type: string \"x\", expected a sequence at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected a sequence at line 1 column 4"},
        {R"([{"Number":1,"Size":1,"LogicalSectorSize":512,"Path":5}])",
         "invalid type: integer `5`, expected a string at line 1 column 54"},
        {R"([{"Number":1,"Size":1,"Number":2}])", "duplicate field `Number` at line 1 column 30"},
        {R"([5])", "invalid type: integer `5`, expected struct Entree at line 1 column 2"},
        {R"([[1,null,2,512,null]])",
         "invalid length 5, expected struct Entree with 6 elements at line 1 column 20"},
        {R"([] [])", "trailing characters at line 1 column 4"},
        {"[{\"Number\":1,\r\n \"Size\":true}]",
         "invalid type: boolean `true`, expected u64 at line 2 column 12"},
    };
    for (const auto& c : cas) EXPECT_EQ(faute(c.texte), c.message) << c.texte;
}

TEST(DisqueJson, LignesLues) {
    const auto vide = lire_entrees("[]");
    ASSERT_TRUE(vide) << vide.message();
    EXPECT_TRUE(vide->empty());

    // Sortie de ConvertTo-Json non compactée, fins de ligne Windows, clé en plus.
    const auto r = lire_entrees(
        "[\r\n    {\r\n        \"Number\":  2,\r\n        \"FriendlyName\":  \"SanDisk "
        "“Ultra”\",\r\n"
        "        \"Size\":  18446744073709551615,\r\n        \"LogicalSectorSize\":  "
        "4294967295,\r\n"
        "        \"Path\":  \"\\\\\\\\?\\\\usbstor#disk&ven_sandisk\",\r\n"
        "        \"UniqueId\":  \"0401\",\r\n        \"BusType\":  {\"Value\":[7,\"USB\"]}\r\n"
        "    },\r\n    "
        "{\"Number\":0,\"FriendlyName\":null,\"Size\":1,\"LogicalSectorSize\":512},\r\n"
        "    {\"Number\":12,\"FriendlyName\":\"\",\"Size\":1,\"LogicalSectorSize\":0,"
        "\"Path\":null,\"UniqueId\":null},\r\n"
        "    [3,\"x\",4,4096,\"p\",null]\r\n]\r\n");
    ASSERT_TRUE(r) << r.message();
    ASSERT_EQ(r->size(), 4u);
    const Entree& a = (*r)[0];
    EXPECT_EQ(a.Number, 2u);
    EXPECT_EQ(a.FriendlyName, "SanDisk “Ultra”");
    EXPECT_EQ(a.Size, 18446744073709551615u);
    EXPECT_EQ(a.LogicalSectorSize, 4294967295u);
    EXPECT_EQ(a.Path, "\\\\?\\usbstor#disk&ven_sandisk");
    EXPECT_EQ(a.UniqueId, "0401");
    EXPECT_EQ((*r)[1].FriendlyName, std::nullopt);
    EXPECT_EQ((*r)[1].Path, std::nullopt);
    EXPECT_EQ((*r)[1].UniqueId, std::nullopt);
    EXPECT_EQ((*r)[2].Number, 12u);
    EXPECT_EQ((*r)[2].FriendlyName, "");
    EXPECT_EQ((*r)[2].Path, std::nullopt);
    EXPECT_EQ((*r)[3].Number, 3u);
    EXPECT_EQ((*r)[3].LogicalSectorSize, 4096u);
    EXPECT_EQ((*r)[3].Path, "p");
}

TEST(DisqueJson, CheminsDesVolumes) {
    const auto r = lire_chemins_volumes(
        R"(["\\\\?\\Volume{0a1b2c3d-0000-0000-0000-100000000000}\\","\\\\.\\E:"])"
        "\r\n");
    ASSERT_TRUE(r) << r.message();
    EXPECT_EQ(*r, (std::vector<std::string>{"\\\\?\\Volume{0a1b2c3d-0000-0000-0000-100000000000}\\",
                                            "\\\\.\\E:"}));
    const auto vide = lire_chemins_volumes("[]");
    ASSERT_TRUE(vide);
    EXPECT_TRUE(vide->empty());

    struct Cas {
        std::string texte;
        std::string message;
    };
    const Cas cas[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"("\\\\.\\E:")",
         "invalid type: string \"\\\\\\\\.\\\\E:\", expected a sequence at line 1 column 11"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
        {"[1]", "invalid type: integer `1`, expected a string at line 1 column 2"},
        {"[null]", "invalid type: null, expected a string at line 1 column 5"},
        {"[\"a\",]", "trailing comma at line 1 column 6"},
    };
    for (const auto& c : cas) {
        const auto f = lire_chemins_volumes(c.texte);
        ASSERT_FALSE(f) << c.texte;
        EXPECT_EQ(f.message(), c.message) << c.texte;
    }
}

}  // namespace
}  // namespace velmora::disques
