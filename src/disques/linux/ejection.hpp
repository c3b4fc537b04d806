// L'éjection de la clé sous Linux : partitions démontées, puis disque coupé, par udisks2.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commun/resultat.hpp"
#include "disques/disque.hpp"
#include "plateforme/processus.hpp"

namespace velmora::disques {

// Ce que l'éjection demande au système ; les tests y mettent des faux qui notent tout.
struct ReglagesEjection {
    // Où udisksctl est cherché (jamais PATH), et les partitions de la clé sous /sys.
    std::vector<ChaineSysteme> dossiers = plateforme::dossiers_systeme_linux();
    std::filesystem::path sys = "/sys";
    std::function<Resultat<plateforme::ExecutionProgramme>(const plateforme::Commande&,
                                                           std::chrono::milliseconds)>
        executer = [](const plateforme::Commande& c, std::chrono::milliseconds d) {
            return plateforme::executer_programme(c, d);
        };
};

// Une `Ejection`.
Resultat<std::string> ejecter_cle_linux(const Disque& disque,
                                        const ReglagesEjection& reglages = {});

}  // namespace velmora::disques
