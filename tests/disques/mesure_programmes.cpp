// Mesures (pas un test) : coût d'un lancement, débit de la capture des deux sorties, durée
// d'un inventaire à travers le faux powershell.exe. Lancer sans argument.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "disques/windows/powershell.hpp"
#include "plateforme/processus.hpp"
#include "soutien/scenario_powershell.hpp"

namespace {

using namespace velmora;
using Horloge = std::chrono::steady_clock;

double millisecondes(Horloge::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

plateforme::Commande sonde(std::vector<std::string> arguments) {
    plateforme::Commande c;
    c.programme = depuis_utf8(VELMORA_SONDE);
    for (auto& a : arguments) c.arguments.push_back(ChaineSysteme{std::move(a)});
    return c;
}

bool lancements() {
    constexpr int n = 50;
    const auto debut = Horloge::now();
    for (int i = 0; i < n; ++i) {
        if (!plateforme::executer_programme(sonde({"code", "0"}))) return false;
    }
    std::printf("lancement et attente d'un programme : %.2f ms en moyenne sur %d\n",
                millisecondes(Horloge::now() - debut) / n, n);
    return true;
}

bool debit() {
    constexpr std::size_t taille = 64u << 20;
    const auto debut = Horloge::now();
    auto r = plateforme::executer_programme(sonde({"volume", std::to_string(taille)}));
    const double ms = millisecondes(Horloge::now() - debut);
    if (!r || !r->termine || r->termine->sortie.size() != taille) return false;
    std::printf("capture de 2 x %zu Mio : %.0f ms, %.0f Mio/s\n", taille >> 20, ms,
                2.0 * static_cast<double>(taille >> 20) / (ms / 1000.0));
    return true;
}

bool inventaires() {
    disques::ReglagesInventaire reglages;
    reglages.programme = depuis_utf8(VELMORA_FAUX_POWERSHELL_CHEMIN);
    constexpr int n = 20;
    const std::string ligne =
        R"([{"Number":2,"FriendlyName":"Flash","Size":16008609792,"LogicalSectorSize":512,)"
        R"("Path":"p","UniqueId":"u"}])";
    std::vector<soutien::Reponse> reponses(n, soutien::reponse_inventaire(ligne));
    soutien::ScenarioPowershell scenario(reponses);
    const auto debut = Horloge::now();
    for (int i = 0; i < n; ++i) {
        if (!disques::lister_disques(reglages)) return false;
    }
    std::printf("inventaire par le faux powershell.exe : %.2f ms en moyenne sur %d\n",
                millisecondes(Horloge::now() - debut) / n, n);

    std::string grand = "[";
    int lignes = 0;
    while (grand.size() < (2u << 20)) {
        if (lignes++ > 0) grand += ",";
        grand += R"({"Number":)" + std::to_string(lignes) +
                 R"(,"FriendlyName":"Clé de démonstration","Size":8004304896,)"
                 R"("LogicalSectorSize":512,"Path":"usbstor#disque","UniqueId":"ID"})";
    }
    grand += "]";
    soutien::ScenarioPowershell gros({soutien::reponse_inventaire(grand)});
    const auto d2 = Horloge::now();
    auto r = disques::lister_disques(reglages);
    if (!r) return false;
    std::printf("inventaire de %d lignes (%.1f Mo de JSON) : %.0f ms\n", lignes,
                static_cast<double>(grand.size()) / 1e6, millisecondes(Horloge::now() - d2));
    return true;
}

}  // namespace

int main() {
    if (!lancements() || !debit() || !inventaires()) {
        std::fprintf(stderr, "mesure impossible\n");
        return 1;
    }
    return 0;
}
