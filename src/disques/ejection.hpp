// L'éjection de la clé une fois installée, selon le moteur du système.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"
#include "disques/enregistrements.hpp"
#include "plateforme/moteur.hpp"
#include "plateforme/processus.hpp"

namespace velmora::disques {

inline constexpr std::string_view message_cle_ejectee = "Clé éjectée : tu peux la retirer.";
// Linux sans udisks2 : rien ne coupe la clé sans les droits administrateur.
inline constexpr std::string_view message_retirer_apres_voyant =
    "Tu peux retirer la clé une fois son voyant éteint.";
inline constexpr std::chrono::seconds delai_ejection{60};

// Ce que l'éjection demande au système ; les tests y mettent des faux qui notent tout.
struct ReglagesEjection {
    plateforme::Moteur moteur = plateforme::moteur_systeme();
    // Linux : où udisksctl est cherché (jamais PATH), et les partitions de la clé sous /sys.
    std::vector<ChaineSysteme> dossiers = plateforme::dossiers_systeme_linux();
    std::filesystem::path sys = "/sys";
    std::function<Resultat<plateforme::ExecutionProgramme>(const plateforme::Commande&,
                                                           std::chrono::milliseconds)>
        executer = [](const plateforme::Commande& c, std::chrono::milliseconds d) {
            return plateforme::executer_programme(c, d);
        };
    // Windows : par le chemin d'interface du disque.
    std::function<Succes(std::string_view)> ejecter_interface;
};

// Le texte à montrer une fois faite, ou un échec en une ligne.
Resultat<std::string> ejecter_cle(const Disque& disque, const ReglagesEjection& reglages);
Resultat<std::string> ejecter_cle(const Disque& disque);

}  // namespace velmora::disques
