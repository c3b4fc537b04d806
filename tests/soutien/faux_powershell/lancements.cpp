#include "soutien/faux_powershell/lancements.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "plateforme/console.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"
#include "soutien/codage_pourcent.hpp"

namespace faux {

namespace plateforme = velmora::plateforme;
using velmora::ChaineSysteme;

namespace {

int accorder(const std::map<std::string, std::string>& appel) {
    const auto demande = plateforme::variable_environnement("VELMORA_DEMANDE");
    auto executable = plateforme::variable_environnement("VELMORA_EXECUTABLE");
    // Le test lance le vrai velmora-usb à la place de son propre exécutable.
    if (appel.count("executable")) {
        executable = ChaineSysteme{velmora::soutien::decoder_pourcent(appel.at("executable"))};
    }
    if (!demande || !executable) return 95;
    // Un programme élevé par le système ne reçoit pas les variables du script.
    plateforme::definir_variable_environnement("VELMORA_EXECUTABLE", std::nullopt);
    plateforme::definir_variable_environnement("VELMORA_DEMANDE", std::nullopt);
    plateforme::Commande commande;
    commande.programme = *executable;
    commande.arguments = {velmora::depuis_utf8("--interne"), *demande};
    auto processus = plateforme::demarrer_programme(commande);
    if (!processus) {
        plateforme::ecrire_erreur("faux powershell : " + processus.message() + "\n");
        return 96;
    }
    auto code = processus->attendre();
    return code ? static_cast<int>(*code) : 97;
}

int attendre_sans_reponse(const std::filesystem::path& battements) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < fin) {
        {
            std::ofstream f(battements, std::ios::binary | std::ios::app);
            f << '.';
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 1;
}

}  // namespace

int consentir(const std::map<std::string, std::string>& appel,
              const std::filesystem::path& battements) {
    const std::string& choix = appel.at("consentement");
    if (choix == "accorde") return accorder(appel);
    if (choix == "attente") return attendre_sans_reponse(battements);
    return 1;  // refusé : Start-Process échoue, le script s'arrête en erreur
}

}  // namespace faux
