#include "plateforme/chemins.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/volumes.hpp"

// Le moteur du noyau Linux n'existe pas ici : le moteur PowerShell est le seul de Windows.
namespace velmora::plateforme {

namespace {

constexpr std::string_view indisponible = "Indisponible sous Windows.";

class AccesIndisponible final : public AccesPeripheriques {
    Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme&) override {
        return echec(std::string(indisponible));
    }
    Succes verrouiller(Volume&) override { return echec(std::string(indisponible)); }
    Succes demonter(Volume&) override { return echec(std::string(indisponible)); }
    Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme&) override {
        return echec(std::string(indisponible));
    }
};

}  // namespace

AccesPeripheriques& acces_noyau_linux() {
    static AccesIndisponible acces;
    return acces;
}

Resultat<std::unique_ptr<Peripherique>> ouvrir_fichier_aligne(const ChaineSysteme&) {
    return echec(std::string(indisponible));
}

bool est_administrateur() {
    return false;
}

bool est_executable(const ChaineSysteme& chemin) {
    return est_fichier_ordinaire(chemin);
}

}  // namespace velmora::plateforme
