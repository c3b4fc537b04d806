// Ce que seuls les tests demandent au système : codes d'erreur à provoquer, lancements
// observés, console simulée, environnement modifiable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::plateforme {

// Codes du système pour quelques cas que les tests provoquent.
std::uint32_t code_fichier_absent();
std::uint32_t code_disque_plein();    // ENOSPC, ERROR_DISK_FULL
std::uint32_t code_partage_refuse();  // EBUSY, ERROR_SHARING_VIOLATION

// Tests seulement, avant tout fil : la console que croit avoir commande_powershell (rien : la
// vraie), et un témoin qui voit chaque commande qu'executer_programme ou demarrer_programme
// lance (rien : aucun).
void simuler_console(std::optional<bool> console);
void observer_lancements(std::function<void(const Commande&)> observateur);
// Appelé par le lancement d'executer_programme et de demarrer_programme.
void noter_lancement(const Commande& commande);

// Sans valeur : la variable est retirée. Pas sûr pendant qu'un autre fil lance un programme :
// réservé à la mise en place (tests, faux programmes).
void definir_variable_environnement(std::string_view nom,
                                    const std::optional<ChaineSysteme>& valeur);

// Ce que montre un client ouvert par ce processus même (pour les tests).
Resultat<IdentitePair> identite_processus_courant();

// Code du système pour une connexion refusée (personne n'écoute), pour les tests.
std::uint32_t code_connexion_refusee();

}  // namespace velmora::plateforme
