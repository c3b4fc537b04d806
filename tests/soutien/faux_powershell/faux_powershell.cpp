// Faux powershell.exe des tests : vérifie ce qu'il reçoit et répond selon un scénario.
//
// Scénario : fichier texte nommé par la variable VELMORA_SCENARIO. Une ligne par appel, dans
// l'ordre des appels ; lignes vides et lignes commençant par « # » ignorées :
//
//   appel script=NOM [code=N] [sortie=FICHIER] [erreur=FICHIER] [delai=MS]
//         [consentement=accorde|refuse|attente] [executable=CHEMIN]
//
//   NOM      le script que cet appel doit recevoir après -Command (table `scripts` plus bas :
//            inventaire, volumes, elevation, selecteur)
//   code     code de sortie (0 par défaut)
//   sortie   fichier, dans le dossier du scénario, copié octet pour octet sur la sortie
//   erreur   de même pour l'erreur standard
//   delai    attente en millisecondes avant de répondre
//   consentement  élévation (voir lancements.hpp) : le code de sortie est alors le sien
//   executable    chemin codé en pourcent, lancé à la place de VELMORA_EXECUTABLE
//
// Journal : VELMORA_SCENARIO suivi de « .journal ». Chaque appel y ajoute, avant de répondre,
// une ligne :
//
//   appel script=NOM|inconnu arguments=conformes|non-conformes [modules=PSModulePath]
//         dossier=DOSSIER [VARIABLE=valeur]... [environnement=NOM,NOM...]
//
// avec PSModulePath s'il est défini, le dossier de travail, chaque variable du script
// présente dans l'environnement (liste `variables`), et les variables de profileur et leurs
// témoins présentes (soutien/environnement_piege.hpp) ; les valeurs sont codées en pourcent
// (octets hors de « ! » à « ~ », et « % »). Le numéro de
// l'appel est le nombre de lignes déjà au journal : les appels se suivent, ils ne se
// chevauchent pas.
//
// Fautes du faux lui-même, sur l'erreur standard, avec les codes : 90 scénario illisible,
// 91 appel de trop, 92 arguments autres que -NoProfile -NonInteractive -Command SCRIPT (-STA
// au lieu de -NonInteractive pour le sélecteur),
// 93 script autre que celui attendu, 94 variables autres que celles du script.
//
// Pour un nouveau script : une entrée dans `scripts` (son texte et ses variables), et, s'il
// faut un comportement de plus, une clé de plus sur la ligne d'appel.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "disques/windows/scripts.hpp"
#include "elevation/windows/scripts.hpp"
#include "interface/windows/scripts.hpp"
#include "plateforme/console.hpp"
#include "plateforme/processus.hpp"
#include "soutien/codage_pourcent.hpp"
#include "soutien/environnement_piege.hpp"
#include "soutien/faux_powershell/lancements.hpp"

namespace {

using velmora::ChaineSysteme;
namespace plateforme = velmora::plateforme;
namespace fs = std::filesystem;

struct Script {
    std::string nom;
    std::string_view texte;
    // Celles qui doivent être présentes, dans l'ordre de la liste `variables`.
    std::vector<std::string> variables;
    std::string_view option = "-NonInteractive";  // le deuxième argument
};

const std::vector<Script> scripts = {
    {"inventaire", velmora::disques::script_inventaire, {}},
    {"volumes", velmora::disques::script_volumes, {"VELMORA_NUMERO"}},
    {"elevation", velmora::elevation::script_elevation, {"VELMORA_EXECUTABLE", "VELMORA_DEMANDE"}},
    {"selecteur", velmora::interface::script_selecteur, {}, "-STA"},
};

// Toutes les variables que reçoit un script ; chacune n'est permise qu'à ceux qui la demandent.
const std::vector<std::string> variables = {"VELMORA_NUMERO", "VELMORA_EXECUTABLE",
                                            "VELMORA_DEMANDE"};

fs::path vers_chemin(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

[[noreturn]] void faute(int code, const std::string& texte) {
    plateforme::ecrire_erreur("faux powershell : " + texte + "\n");
    std::exit(code);
}

std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    if (!f) faute(90, "fichier illisible " + chemin.string());
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::map<std::string, std::string>> lire_scenario(const fs::path& chemin) {
    std::vector<std::map<std::string, std::string>> appels;
    std::istringstream lignes(lire(chemin));
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        if (ligne.empty() || ligne[0] == '#') continue;
        std::istringstream mots(ligne);
        std::string mot;
        mots >> mot;
        if (mot != "appel") faute(90, "ligne inconnue : " + ligne);
        std::map<std::string, std::string> appel;
        while (mots >> mot) {
            const auto egal = mot.find('=');
            if (egal == std::string::npos) faute(90, "réglage sans valeur : " + mot);
            const std::string cle = mot.substr(0, egal);
            if (cle != "script" && cle != "code" && cle != "sortie" && cle != "erreur" &&
                cle != "delai" && cle != "consentement" && cle != "executable") {
                faute(90, "réglage inconnu : " + cle);
            }
            appel[cle] = mot.substr(egal + 1);
        }
        appels.push_back(std::move(appel));
    }
    return appels;
}

std::size_t appels_passes(const fs::path& journal) {
    std::ifstream f(journal, std::ios::binary);
    std::size_t n = 0;
    std::string ligne;
    while (std::getline(f, ligne)) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const auto scenario = plateforme::variable_environnement("VELMORA_SCENARIO");
    if (!scenario) faute(90, "VELMORA_SCENARIO absente");
    const fs::path chemin = vers_chemin(scenario->octets);
    const fs::path journal = vers_chemin(scenario->octets + ".journal");
    const auto appels = lire_scenario(chemin);
    const std::size_t rang = appels_passes(journal);

    const auto arguments = plateforme::arguments_programme(argc, argv);
    bool conformes = arguments.size() == 4 && arguments[0].octets == "-NoProfile" &&
                     arguments[2].octets == "-Command";
    const Script* recu = nullptr;
    for (const auto& s : scripts) {
        if (conformes && arguments[3].octets == s.texte) recu = &s;
    }
    // Le deuxième argument dépend du script : -STA pour le dialogue de Windows Forms.
    const std::string_view option = recu ? recu->option : std::string_view("-NonInteractive");
    conformes = conformes && arguments[1].octets == option;
    std::string ligne = "appel script=" + (recu ? recu->nom : std::string("inconnu")) +
                        " arguments=" + (conformes ? "conformes" : "non-conformes");
    if (auto modules = plateforme::variable_environnement("PSModulePath")) {
        ligne += " modules=" + velmora::soutien::coder_pourcent(modules->octets);
    }
    std::error_code erreur_dossier;
    const auto dossier = fs::current_path(erreur_dossier).u8string();
    ligne +=
        " dossier=" + velmora::soutien::coder_pourcent(std::string(dossier.begin(), dossier.end()));
    std::vector<std::string> presentes;
    for (const auto& v : variables) {
        if (auto valeur = plateforme::variable_environnement(v)) {
            ligne += " " + v + "=" + velmora::soutien::coder_pourcent(valeur->octets);
            presentes.push_back(v);
        }
    }
    // Les variables d'un profileur du CLR et leurs témoins : celles que ce PowerShell voit.
    std::string vues;
    const auto noter = [&vues](std::string_view nom) {
        if (!plateforme::variable_environnement(nom)) return;
        if (!vues.empty()) vues += ',';
        vues += nom;
    };
    for (const auto nom : velmora::soutien::variables_piegees) noter(nom);
    for (const auto nom : velmora::soutien::variables_temoins) noter(nom);
    if (!vues.empty()) ligne += " environnement=" + vues;
    {
        std::ofstream f(journal, std::ios::binary | std::ios::app);
        f << ligne << '\n';
    }

    if (rang >= appels.size()) faute(91, "appel imprévu n° " + std::to_string(rang + 1));
    const auto& appel = appels[rang];
    if (!conformes) faute(92, "arguments non conformes");
    const auto attendu = appel.count("script") ? appel.at("script") : std::string();
    if (recu == nullptr || recu->nom != attendu) {
        faute(93, "script reçu « " + (recu ? recu->nom : std::string("inconnu")) +
                      " », attendu « " + attendu + " »");
    }
    if (presentes != recu->variables) faute(94, "variables non conformes : " + ligne);

    if (appel.count("delai")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(appel.at("delai"))));
    }
    if (appel.count("consentement"))
        return faux::consentir(appel, vers_chemin(scenario->octets + ".battements"));
    if (appel.count("sortie")) {
        plateforme::ecrire_sortie(lire(chemin.parent_path() / vers_chemin(appel.at("sortie"))));
    }
    if (appel.count("erreur")) {
        plateforme::ecrire_erreur(lire(chemin.parent_path() / vers_chemin(appel.at("erreur"))));
    }
    return appel.count("code") ? std::stoi(appel.at("code")) : 0;
}
