#include "soutien/scenario_powershell.hpp"

#include <fstream>
#include <sstream>

#include "plateforme/essais.hpp"
#include "soutien/codage_pourcent.hpp"

namespace velmora::soutien {

namespace {

std::string en_utf8(const std::filesystem::path& p) {
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

void ecrire(const std::filesystem::path& chemin, const std::string& contenu) {
    std::ofstream f(chemin, std::ios::binary);
    f << contenu;
}

}  // namespace

Reponse reponse_inventaire(std::string json) {
    Reponse r;
    r.script = "inventaire";
    r.sortie = std::move(json);
    return r;
}

Reponse reponse_volumes(std::string json) {
    Reponse r;
    r.script = "volumes";
    r.sortie = std::move(json);
    return r;
}

ScenarioPowershell::ScenarioPowershell(const std::vector<Reponse>& reponses) {
    std::string scenario = "# écrit par ScenarioPowershell\n";
    for (std::size_t i = 0; i < reponses.size(); ++i) {
        const auto& r = reponses[i];
        const std::string n = std::to_string(i + 1);
        ecrire(dossier_ / ("sortie-" + n), r.sortie);
        ecrire(dossier_ / ("erreur-" + n), r.erreur);
        scenario += "appel script=" + r.script + " code=" + std::to_string(r.code) +
                    " sortie=sortie-" + n + " erreur=erreur-" + n +
                    " delai=" + std::to_string(r.delai.count()) + "\n";
    }
    ecrire(dossier_ / "scenario", scenario);
    plateforme::definir_variable_environnement("VELMORA_SCENARIO",
                                               ChaineSysteme{en_utf8(dossier_ / "scenario")});
}

ScenarioPowershell::~ScenarioPowershell() {
    plateforme::definir_variable_environnement("VELMORA_SCENARIO", std::nullopt);
}

std::vector<AppelRecu> lire_journal(const std::filesystem::path& journal) {
    std::vector<AppelRecu> appels;
    std::ifstream f(journal, std::ios::binary);
    std::string ligne;
    while (std::getline(f, ligne)) {
        std::istringstream mots(ligne);
        std::string mot;
        mots >> mot;  // « appel »
        AppelRecu appel;
        while (mots >> mot) {
            const auto egal = mot.find('=');
            const std::string cle = mot.substr(0, egal), valeur = mot.substr(egal + 1);
            if (cle == "script") {
                appel.script = valeur;
            } else if (cle == "arguments") {
                appel.arguments_conformes = valeur == "conformes";
            } else if (cle == "modules") {
                appel.modules = decoder_pourcent(valeur);
            } else if (cle == "dossier") {
                appel.dossier = decoder_pourcent(valeur);
            } else if (cle == "environnement") {
                std::istringstream noms(valeur);
                for (std::string nom; std::getline(noms, nom, ',');) {
                    appel.environnement.push_back(nom);
                }
            } else {
                appel.variables[cle] = decoder_pourcent(valeur);
            }
        }
        appels.push_back(std::move(appel));
    }
    return appels;
}

std::vector<AppelRecu> ScenarioPowershell::journal() const {
    return lire_journal(dossier_ / "scenario.journal");
}

std::vector<std::string> ScenarioPowershell::scripts_recus() const {
    std::vector<std::string> noms;
    for (const auto& a : journal()) noms.push_back(a.script);
    return noms;
}

}  // namespace velmora::soutien
