#include "soutien/connexions.hpp"
#include "plateforme/reseau.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <stdexcept>

namespace velmora::soutien {

using namespace std::chrono_literals;

PaireConnexions paire_connexions() {
    auto ecouteur = plateforme::ecouter_boucle_locale();
    if (!ecouteur) throw std::runtime_error(ecouteur.message());
    auto adresse = ecouteur->adresse_locale();
    if (!adresse) throw std::runtime_error(adresse.message());
    auto client = plateforme::connecter(*adresse, 3s);
    if (!client) throw std::runtime_error(client.message());
    for (int essai = 0; essai < 200; ++essai) {
        auto acceptee = ecouteur->accepter();
        if (!acceptee) throw std::runtime_error(acceptee.message());
        if (acceptee->has_value()) return {std::move(*client), std::move(**acceptee)};
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("connexion jamais acceptée");
}

Recueil::Recueil(plateforme::Connexion connexion) : connexion_(std::move(connexion)) {
    fil_ = std::thread([this] {
        std::array<std::uint8_t, 8192> tampon{};
        for (;;) {
            auto n = connexion_.lire(tampon);
            if (!n || *n == 0) return;
            recu_.append(reinterpret_cast<const char*>(tampon.data()), *n);
        }
    });
}

Recueil::~Recueil() {
    if (fil_.joinable()) fil_.join();
}

std::string Recueil::finir() {
    if (fil_.joinable()) fil_.join();
    return recu_;
}

}  // namespace velmora::soutien
