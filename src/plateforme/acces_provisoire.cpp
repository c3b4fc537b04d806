#include "plateforme/plateforme.hpp"

// Provisoire : remplacé par l'accès réel aux volumes et au disque brut.
namespace velmora::plateforme {
namespace {
class AccesIndisponible final : public AccesPeripheriques {
    Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme&) override {
        return echec("Ce mode n’est pas encore disponible dans cette version.");
    }
    Succes verrouiller(Volume&) override {
        return echec("Ce mode n’est pas encore disponible dans cette version.");
    }
    Succes demonter(Volume&) override {
        return echec("Ce mode n’est pas encore disponible dans cette version.");
    }
    Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme&) override {
        return echec("Ce mode n’est pas encore disponible dans cette version.");
    }
};
}  // namespace
AccesPeripheriques& acces_systeme() {
    static AccesIndisponible acces;
    return acces;
}
}  // namespace velmora::plateforme
