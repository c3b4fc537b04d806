// Lancement de l'installateur avec les droits administrateur, et suivi de ses événements.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/enregistrements.hpp"
#include "installateur/demande.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::elevation {

// Le délai laissé à l'utilisateur pour consentir et à l'installateur pour prouver son nonce.
inline constexpr std::chrono::milliseconds limite_consentement = std::chrono::seconds(180);

// Fil de l'installation : tous les événements, puis un seul événement final, sur `evenements`.
void tache_installation(ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements);

// Réussit une fois l'événement final de l'installateur relayé.
Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements,
                           std::chrono::milliseconds limite = limite_consentement);

// Ce que les tests et le programme d'essai changent au lancement.
struct ReglagesLancement {
    std::chrono::milliseconds limite = limite_consentement;
    std::optional<ChaineSysteme> executable;  // l'installateur ; cet exécutable quand vide
    // Linux : où pkexec est cherché, et si nous avons déjà les droits (uid effectif 0 quand vide).
    std::vector<ChaineSysteme> dossiers_systeme = plateforme::dossiers_systeme_linux();
    std::optional<bool> administrateur;
};
Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements,
                           const ReglagesLancement& reglages);

inline constexpr std::string_view message_droits_refuses =
    "Les droits administrateur n’ont pas été accordés. Sur Linux, vérifie que PolicyKit est "
    "disponible.";
inline constexpr std::string_view message_delai_expire =
    "La demande de droits administrateur a expiré.";
// Déjà administrateur : l'installateur, lancé directement, a fini avant de se connecter.
inline constexpr std::string_view message_installateur_arrete =
    "L’installateur s’est arrêté avant de se connecter.";

}  // namespace velmora::elevation
