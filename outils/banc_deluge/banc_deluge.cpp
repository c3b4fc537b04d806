// Combien de connexions par seconde la fenêtre accepte et examine quand quatre clients d'un
// autre compte (uid 65534 ; à lancer en root) inondent son écoute, avec le vrai contrôle du
// pair. Usage : banc_deluge [SECONDES] ; dernière ligne : « acceptations_par_seconde N ».
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "elevation/canal.hpp"
#include "plateforme/reseau.hpp"
#include "soutien/deluge.hpp"

using namespace velmora;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
    const int secondes = argc > 1 ? std::atoi(argv[1]) : 6;
    auto canal = elevation::ouvrir_canal();
    if (!canal) {
        std::printf("ouverture : %s\n", canal.message().c_str());
        return 1;
    }
    const auto attendue = plateforme::identite_installateur();
    long acceptees = 0;
    elevation::OptionsCanal options;
    // Un contrôle par connexion, compté : le même avec l'ancien et le nouveau code du canal.
    options.pair = [&](const plateforme::Connexion& c) {
        ++acceptees;
        auto identite = plateforme::identite_pair(c);
        return identite && attendue && *identite == *attendue;
    };
    soutien::Deluge deluge(canal->adresse, 4, std::chrono::seconds(secondes), 10'000'000);
    if (!deluge.possible()) {
        std::printf("déluge impossible ici\n");
        return 1;
    }
    auto [emetteur, recepteur] = creer_file_messages<installateur::Evenement>();
    const auto debut = std::chrono::steady_clock::now();
    const auto fin = debut + std::chrono::seconds(secondes);
    (void)elevation::suivre_canal(
        std::move(canal->ecouteur), canal->nonce, emetteur,
        [&]() -> std::optional<std::string> {
            if (std::chrono::steady_clock::now() < fin) return std::nullopt;
            return std::string("fin");
        },
        options);
    const double duree =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    long etablies = 0;
    for (const long n : deluge.attendre()) etablies += n;
    std::printf("clients %s, connexions établies par le déluge %ld en %.1f s\n",
                deluge.autre_compte() ? "uid 65534" : "du même compte", etablies, duree);
    std::printf("acceptations_par_seconde %.0f\n", static_cast<double>(acceptees) / duree);
    return 0;
}
