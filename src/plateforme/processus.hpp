// Les programmes lancés, l'environnement et les droits du processus.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"

namespace velmora::plateforme {

// Drapeau de création de Windows qui évite une fenêtre de console ; ignoré ailleurs.
inline constexpr std::uint32_t creer_sans_fenetre = 0x08000000;

struct Commande {
    // Chemin complet, ou sur POSIX nom cherché dans les seuls dossiers absolus de PATH.
    ChaineSysteme programme;
    std::vector<ChaineSysteme> arguments;
    // Ajoutées à l'environnement hérité.
    std::vector<std::pair<std::string, ChaineSysteme>> environnement;
    // Retirées de l'environnement hérité : un nom, ou un préfixe suivi de « * » ; sans égard à
    // la casse, comme les noms de Windows.
    std::vector<std::string> retirees;
    std::uint32_t drapeaux = 0;
    std::optional<ChaineSysteme> dossier;  // dossier de travail ; celui de l'appelant sinon
};

// Le nom répond à l'un des motifs de `Commande::retirees`.
bool variable_retiree(std::string_view nom, const std::vector<std::string>& motifs);

struct SortieProgramme {
    std::int64_t code = 0;  // code de sortie
    std::string sortie;     // sortie standard, complète
    std::string erreur;     // erreur standard, complète
};

// Lance, attend et capture. Entrée standard vide et fermée ; les deux sorties sont vidées
// pendant l'attente. C'est le programme qu'on attend : à sa fin, ce que ses tubes contiennent
// est pris sans attendre ceux qui en gardent le bout (un petit-enfant). Avec un délai : le
// programme est arrêté une fois le délai passé. Un programme lancé n'hérite que de ses trois
// flux standard.
// L'échec est le texte du système (programme introuvable, tubes impossibles...).
// Sur POSIX, un programme tué par un signal rend 128 + le numéro du signal.
struct ExecutionProgramme {
    std::optional<SortieProgramme> termine;  // vide quand le délai est dépassé
};
Resultat<ExecutionProgramme> executer_programme(
    const Commande& commande, std::optional<std::chrono::milliseconds> delai = std::nullopt);

// Programme lancé sans attendre, flux standard sur le périphérique nul.
class Processus {
  public:
    Processus(Processus&&) noexcept;
    Processus& operator=(Processus&&) noexcept;
    ~Processus();  // libère les poignées sans arrêter le programme

    Resultat<bool> est_termine();  // sans attendre
    // Arrêt lancé sans l'attendre (attendre() le recueille) ; sans effet sur un programme fini.
    Succes terminer();
    Resultat<std::int64_t> attendre();

    struct Etat;

  private:
    explicit Processus(std::unique_ptr<Etat> e);
    std::unique_ptr<Etat> etat_;
    friend Resultat<Processus> demarrer_programme(const Commande&);
};
Resultat<Processus> demarrer_programme(const Commande& commande);

// Le dossier système de Windows (GetSystemDirectoryW) ; « / » sur POSIX.
Resultat<ChaineSysteme> dossier_systeme();

// Chemin complet de l'exécutable en cours.
Resultat<ChaineSysteme> chemin_executable();

// Variables d'environnement du processus, que les programmes lancés héritent.
std::optional<ChaineSysteme> variable_environnement(std::string_view nom);

// Le processus a déjà les droits administrateur (uid effectif 0) ; toujours faux sous Windows.
bool est_administrateur();
// Le fichier existe et peut être exécuté par ce processus.
bool est_executable(const ChaineSysteme& chemin);
// Linux : les dossiers du système où pkexec, zenity et kdialog sont cherchés (jamais PATH, dont
// une entrée vide ou relative ferait lancer un programme du dossier courant).
std::vector<ChaineSysteme> dossiers_systeme_linux();
// Le premier `dossier/nom` exécutable, dans l'ordre des dossiers ; seuls les dossiers absolus
// comptent.
std::optional<ChaineSysteme> trouver_programme(const std::vector<ChaineSysteme>& dossiers,
                                               std::string_view nom);

}  // namespace velmora::plateforme
