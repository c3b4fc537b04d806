#include "soutien/scenario_lancement.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "plateforme/chemins.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"
#include "soutien/codage_pourcent.hpp"

namespace velmora::soutien {

namespace fs = std::filesystem;

namespace {

std::string en_utf8(const fs::path& p) {
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

fs::path depuis_systeme(const ChaineSysteme& c) {
    return fs::path(std::u8string(c.octets.begin(), c.octets.end()));
}

std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void ecrire(const fs::path& chemin, const std::string& contenu) {
    std::ofstream f(chemin, std::ios::binary);
    f << contenu;
}

}  // namespace

PowershellAbsent::PowershellAbsent() {
    const auto p = plateforme::chemin_powershell();
    if (!p) return;
    if (p->octets == "powershell.exe") {
        vide_.emplace();
        path_ = plateforme::variable_environnement("PATH");
        plateforme::definir_variable_environnement("PATH", ChaineSysteme{en_utf8(vide_->chemin())});
        possible_ = true;
        return;
    }
    possible_ = !plateforme::est_fichier_ordinaire(*p);
    if (!possible_ && plateforme::variable_environnement("VELMORA_SANS_POWERSHELL")) {
        ADD_FAILURE() << "le préfixe sans PowerShell a encore " << p->octets;
    }
}

PowershellAbsent::~PowershellAbsent() {
    if (vide_) plateforme::definir_variable_environnement("PATH", path_);
}

void installer_faux_powershell() {
    // Le préfixe sans PowerShell doit le rester.
    if (plateforme::variable_environnement("VELMORA_SANS_POWERSHELL")) return;
    // L'exécutable de test est dans <construction>/tests/<module>/.
    const auto exe = plateforme::chemin_executable();
    if (!exe) return;
    const fs::path construction = depuis_systeme(*exe).parent_path().parent_path().parent_path();
    const fs::path faux = construction / "faux_powershell" / "powershell.exe";
    const auto cible = plateforme::chemin_powershell();
    if (!cible) return;
    if (cible->octets == "powershell.exe") {
        // Cherché dans PATH : le dossier du faux en tête, une seule fois.
        const std::string dossier = en_utf8(faux.parent_path());
        const auto path = plateforme::variable_environnement("PATH");
        const std::string actuel = path ? path->octets : std::string();
        if (actuel.rfind(dossier + ":", 0) != 0) {
            plateforme::definir_variable_environnement("PATH",
                                                       ChaineSysteme{dossier + ":" + actuel});
        }
        return;
    }
    const fs::path chemin_cible = depuis_systeme(*cible);
    if (lire(chemin_cible) == lire(faux)) return;
    std::error_code e;
    fs::create_directories(chemin_cible.parent_path(), e);
    // Copie puis renommage : un autre test qui exécute l'ancien garde son fichier intact.
    fs::path neuf = chemin_cible;
    neuf += ".neuf";
    fs::copy_file(faux, neuf, fs::copy_options::overwrite_existing, e);
    if (!e) fs::rename(neuf, chemin_cible, e);
}

ScenarioLancement::ScenarioLancement(const std::vector<ReponseLancement>& reponses) {
    installer_faux_powershell();
    std::string scenario = "# écrit par ScenarioLancement\n";
    for (std::size_t i = 0; i < reponses.size(); ++i) {
        const auto& r = reponses[i];
        const std::string n = std::to_string(i + 1);
        scenario += "appel script=" + r.script + " code=" + std::to_string(r.code);
        if (r.delai_ms > 0) scenario += " delai=" + std::to_string(r.delai_ms);
        if (!r.consentement.empty()) scenario += " consentement=" + r.consentement;
        if (!r.executable.empty()) scenario += " executable=" + coder_pourcent(r.executable);
        if (!r.sortie.empty()) {
            ecrire(dossier_ / ("sortie-" + n), r.sortie);
            scenario += " sortie=sortie-" + n;
        }
        scenario += "\n";
    }
    ecrire(dossier_ / "scenario", scenario);
    plateforme::definir_variable_environnement("VELMORA_SCENARIO",
                                               ChaineSysteme{en_utf8(dossier_ / "scenario")});
}

ScenarioLancement::~ScenarioLancement() {
    plateforme::definir_variable_environnement("VELMORA_SCENARIO", std::nullopt);
}

std::vector<AppelLancement> ScenarioLancement::journal() const {
    return lire_journal(dossier_ / "scenario.journal");
}

std::size_t ScenarioLancement::battements() const {
    return lire(dossier_ / "scenario.battements").size();
}

}  // namespace velmora::soutien
