#include "plateforme/plateforme.hpp"

namespace velmora::plateforme {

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
    c.drapeaux = script.drapeaux;
    // Le Start-Process de Windows PowerShell 5.1 lit un « [ » du dossier courant comme un joker.
    c.dossier = std::move(*systeme);
    return c;
}

}  // namespace velmora::plateforme
