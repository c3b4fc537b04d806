#include <atomic>

#include "plateforme/chemins.hpp"
#include "plateforme/console.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"

namespace velmora::plateforme {

namespace {
// -1 : la vraie console ; 0 ou 1 : celle que simulent les tests.
std::atomic<int> g_console_simulee{-1};
}  // namespace

void simuler_console(std::optional<bool> console) {
    g_console_simulee = console ? (*console ? 1 : 0) : -1;
}

Resultat<ChaineSysteme> modules_powershell_systeme() {
    auto systeme = dossier_systeme();
    if (!systeme) return systeme.echec();
    return joindre_chemin(joindre_chemin(joindre_chemin(*systeme, "WindowsPowerShell"), "v1.0"),
                          "Modules");
}

Resultat<Commande> commande_powershell(const ScriptPowershell& script) {
    auto programme =
        script.programme ? Resultat<ChaineSysteme>(*script.programme) : chemin_powershell();
    if (!programme) return programme.echec();
    auto systeme = dossier_systeme();
    if (!systeme) return systeme.echec();
    auto modules = modules_powershell_systeme();
    if (!modules) return modules.echec();
    Commande c;
    c.programme = std::move(*programme);
    const bool dialogue = script.mode == ModePowershell::dialogue;
    c.arguments = {depuis_utf8("-NoProfile"), depuis_utf8(dialogue ? "-STA" : "-NonInteractive"),
                   depuis_utf8("-Command"), depuis_utf8(script.texte)};
    // Les modules du dossier de l'utilisateur (Documents) remplaceraient Get-Disk jusque dans
    // l'installateur élevé.
    c.environnement = script.environnement;
    c.environnement.emplace_back("PSModulePath", std::move(*modules));
    // Un profileur du CLR nommé par l'environnement de l'utilisateur (que garde une élévation
    // sous le même compte) chargerait sa DLL dans le PowerShell de l'installateur.
    c.retirees = {"COR_ENABLE_PROFILING", "COR_PROFILER*", "COMPlus_*", "DOTNET_*"};
    const int simulee = g_console_simulee;
    c.drapeaux =
        drapeaux_powershell(script.drapeaux, simulee < 0 ? console_presente() : simulee == 1);
    // Le Start-Process de Windows PowerShell 5.1 lit un « [ » du dossier courant comme un joker.
    c.dossier = std::move(*systeme);
    return c;
}

}  // namespace velmora::plateforme
