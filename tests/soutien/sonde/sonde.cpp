// Sonde des tests du lancement de programmes. Premier argument, le mode :
//   echo ARG...      chaque argument reçu, codé en pourcent, une ligne chacun, sur la sortie
//   variable NOM     la valeur de la variable codée en pourcent, ou « absente »
//   volume N         N octets sur la sortie et N sur l'erreur, par morceaux alternés
//   code N           se termine avec le code N
//   dormir MS        attend MS millisecondes
//   entree           lit l'entrée standard jusqu'à sa fin et écrit le nombre d'octets lus
//   dossier [FICHIER]  le dossier de travail, codé en pourcent, sur la sortie ou dans FICHIER
//   petit-enfant MS  écrit « [] », laisse un petit-enfant qui garde ses deux sorties ouvertes
//                    MS millisecondes, et se termine aussitôt
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "plateforme/console.hpp"
#include "plateforme/processus.hpp"
#include "soutien/codage_pourcent.hpp"
#include "soutien/sonde/petit_enfant.hpp"

namespace plateforme = velmora::plateforme;
using velmora::soutien::coder_pourcent;

int main(int argc, char** argv) {
    const auto args = plateforme::arguments_programme(argc, argv);
    if (args.empty()) return 100;
    const std::string& mode = args[0].octets;
    if (mode == "echo") {
        std::string sortie;
        for (std::size_t i = 1; i < args.size(); ++i)
            sortie += coder_pourcent(args[i].octets) + "\n";
        plateforme::ecrire_sortie(sortie);
        return 0;
    }
    if (mode == "dossier") {
        const auto u8 = std::filesystem::current_path().u8string();
        const std::string dossier = coder_pourcent(std::string(u8.begin(), u8.end()));
        if (args.size() == 1) {
            plateforme::ecrire_sortie(dossier);
        } else {
            const auto& f = args[1].octets;
            std::ofstream(std::filesystem::path(std::u8string(f.begin(), f.end())),
                          std::ios::binary)
                << dossier;
        }
        return 0;
    }
    if (args.size() != 2 && mode != "entree") return 101;
    if (mode == "variable") {
        const auto v = plateforme::variable_environnement(args[1].octets);
        plateforme::ecrire_sortie(v ? coder_pourcent(v->octets) : std::string("absente"));
        return 0;
    }
    if (mode == "volume") {
        // Morceaux alternés : un parent qui ne lirait qu'un tube à la fois bloquerait ici.
        std::size_t reste = std::stoull(args[1].octets);
        const std::string morceau(65536, 'o'), morceau_erreur(65536, 'e');
        while (reste > 0) {
            const std::size_t n = reste < morceau.size() ? reste : morceau.size();
            plateforme::ecrire_sortie(std::string_view(morceau).substr(0, n));
            plateforme::ecrire_erreur(std::string_view(morceau_erreur).substr(0, n));
            reste -= n;
        }
        return 0;
    }
    if (mode == "code") return std::stoi(args[1].octets);
    if (mode == "petit-enfant") {
        plateforme::ecrire_sortie("[]");
        return sonde::lancer_petit_enfant(std::stoll(args[1].octets)) ? 0 : 103;
    }
    if (mode == "dormir") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(args[1].octets)));
        return 0;
    }
    if (mode == "entree") {
        std::size_t n = 0;
        char c;
        while (std::cin.get(c)) ++n;
        plateforme::ecrire_sortie(std::to_string(n));
        return 0;
    }
    return 102;
}
