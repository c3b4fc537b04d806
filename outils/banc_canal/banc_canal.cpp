// Mesures du canal de contrôle sur la boucle locale : combien d'événements par seconde le
// relais suit, et combien de lignes une installation de plusieurs gigaoctets envoie.
#include <chrono>
#include <cstdio>
#include <thread>

#include "elevation/canal.hpp"
#include "installateur/envoi.hpp"
#include "installateur/progression.hpp"
#include "plateforme/reseau.hpp"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Un installateur factice envoie `n` progressions puis "Termine" ; la fenêtre les relaie.
void debit_relais(int n) {
    auto canal = elevation::ouvrir_canal();
    if (!canal) {
        std::printf("ouverture : %s\n", canal.message().c_str());
        return;
    }
    auto [emetteur, recepteur] = creer_file_messages<installateur::Evenement>();
    const auto debut = std::chrono::steady_clock::now();
    std::thread installateur([&] {
        auto c = plateforme::connecter(canal->adresse, 3s);
        if (!c || !c->envoyer(canal->nonce + "\n")) return;
        for (int i = 0; i < n; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(n);
            (void)installateur::envoyer_evenement(
                *c, installateur::Progression{"Écriture de l’image", f});
        }
        (void)installateur::envoyer_evenement(*c, installateur::Termine{});
    });
    auto fait = elevation::suivre_canal(std::move(canal->ecouteur), canal->nonce, emetteur,
                                        [] { return std::optional<std::string>(); });
    installateur.join();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    std::size_t recus = 0;
    std::optional<installateur::Evenement> e;
    while (recepteur.prendre(e) == EtatPrise::valeur) ++recus;
    std::printf("relais : %zu événements en %.3f s, %.0f événements/s (%s)\n", recus, s,
                static_cast<double>(recus) / s, fait ? "succès" : fait.message().c_str());
}

// Une écriture et une relecture de `gio` Gio par morceaux de 1 Mio, avec le suivi réel.
void lignes_installation(int gio) {
    auto ecouteur = plateforme::ecouter_boucle_locale();
    auto adresse = ecouteur->adresse_locale();
    auto client = plateforme::connecter(*adresse, 3s);
    std::optional<plateforme::Connexion> serveur;
    while (!serveur) {
        auto a = ecouteur->accepter();
        if (a && a->has_value()) serveur.emplace(std::move(**a));
    }
    std::size_t octets = 0;
    std::size_t lignes = 0;
    std::thread lecteur([&] {
        std::array<std::uint8_t, 8192> t{};
        for (;;) {
            auto n = serveur->lire(t);
            if (!n || *n == 0) return;
            octets += *n;
            for (std::size_t i = 0; i < *n; ++i) lignes += t[i] == '\n';
        }
    });
    const long morceaux = static_cast<long>(gio) * 1024;
    {
        auto c = std::move(*client);
        installateur::SuiviProgression suivi;
        suivi.connexion = &c;
        for (const char* phase : {"Écriture de l’image", "Relecture et vérification de la clé"}) {
            for (long i = 0; i <= morceaux; ++i) {
                installateur::signaler_progression(
                    suivi, phase, static_cast<float>(i) / static_cast<float>(morceaux));
            }
        }
    }
    lecteur.join();
    std::printf(
        "progression : %d Gio écrits puis relus en morceaux de 1 Mio, %ld rapports, "
        "%zu lignes, %zu octets sur le canal\n",
        gio, 2 * (morceaux + 1), lignes, octets);
}

}  // namespace

int main() {
    debit_relais(100000);
    lignes_installation(16);
    return 0;
}
