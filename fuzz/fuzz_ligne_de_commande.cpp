// Arguments quelconques (séparés par des octets nuls) : le choix du mode, sans rien lancer.
// Seules les quatre formes d'appel choisissent un autre mode que l'usage.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/mode.hpp"
#include "plateforme/console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace velmora;
    // argv comme le système le donne : le nom du programme, puis chaque argument.
    std::vector<std::string> morceaux{"velmora-usb"};
    std::string courant;
    for (std::size_t i = 0; i < taille; ++i) {
        if (donnees[i] == 0) {
            morceaux.push_back(courant);
            courant.clear();
        } else {
            courant.push_back(static_cast<char>(donnees[i]));
        }
    }
    if (taille > 0) morceaux.push_back(courant);
    std::vector<char*> argv;
    for (auto& m : morceaux) argv.push_back(m.data());
    argv.push_back(nullptr);
    const auto arguments =
        plateforme::arguments_programme(static_cast<int>(morceaux.size()), argv.data());
    if (arguments.size() != morceaux.size() - 1) __builtin_trap();

    const std::size_t n = arguments.size();
    const std::string premier = n > 0 ? arguments[0].octets : "";
    Mode attendu = Mode::Usage;
    if (n == 0) attendu = Mode::Fenetre;
    if (n == 1 && premier == "--lister") attendu = Mode::Lister;
    if (n == 2 && premier == "--verifier") attendu = Mode::Verifier;
    if (n == 2 && premier == "--interne") attendu = Mode::Interne;
    if (choisir_mode(arguments) != attendu) __builtin_trap();
    return 0;
}
