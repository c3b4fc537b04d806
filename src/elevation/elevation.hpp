// Lancement de l'installateur avec les droits administrateur, et suivi de ses événements.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/enregistrements.hpp"
#include "elevation/canal.hpp"
#include "installateur/demande.hpp"

namespace velmora::elevation {

// Le délai laissé à l'utilisateur pour consentir et à l'installateur pour prouver son nonce.
inline constexpr std::chrono::milliseconds limite_consentement = std::chrono::seconds(180);

// Fil de l'installation : tous les événements, puis un seul événement final, sur `evenements`.
void tache_installation(ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements);
// La même, avec le pair attendu et l'horloge du canal remplacés (tests).
void tache_installation_reglee(ChaineSysteme chemin, disques::Disque disque,
                               std::string confirmation,
                               Emetteur<installateur::Evenement> evenements, OptionsCanal options);

// Réussit une fois l'événement final de l'installateur relayé. Les tests remplacent le pair
// attendu et l'horloge du canal, qui sert aussi à la limite.
Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements,
                           std::chrono::milliseconds limite = limite_consentement,
                           const OptionsCanal& options = {});

// Texte constant : le chemin et la demande n'arrivent que par l'environnement.
inline constexpr std::string_view script_elevation =
    "\n"
    "            $ErrorActionPreference = 'Stop'\n"
    "            $processus = Start-Process -FilePath $env:VELMORA_EXECUTABLE -Verb RunAs "
    "-ArgumentList @('--interne', $env:VELMORA_DEMANDE) -PassThru -Wait\n"
    "            exit $processus.ExitCode\n"
    "        ";

inline constexpr std::string_view message_droits_refuses =
    "Les droits administrateur n’ont pas été accordés. Sur Linux, vérifie que PolicyKit est "
    "disponible.";
inline constexpr std::string_view message_delai_expire =
    "La demande de droits administrateur a expiré.";

}  // namespace velmora::elevation
