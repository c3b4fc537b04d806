// Lancement de l'installateur avec les droits administrateur, et suivi de ses événements.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/annulation.hpp"
#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/disque.hpp"
#include "elevation/canal.hpp"
#include "installateur/demande.hpp"
#include "plateforme/processus.hpp"

namespace velmora::elevation {

// Le délai laissé à l'utilisateur pour consentir et à l'installateur pour prouver son nonce.
inline constexpr std::chrono::milliseconds limite_consentement = std::chrono::seconds(180);

inline constexpr std::string_view message_droits_refuses =
    "Les droits administrateur n’ont pas été accordés. Sur Linux, vérifie que PolicyKit est "
    "disponible.";
inline constexpr std::string_view message_delai_expire =
    "La demande de droits administrateur a expiré.";
// L'annulation demandée par la fenêtre : le début du refus final, puis le suffixe quand un
// rapport de la préparation ou de l'écriture de la clé avait déjà été relayé.
inline constexpr std::string_view message_installation_annulee = "Installation annulée.";
inline constexpr std::string_view suffixe_annulation_ecriture =
    " La clé a pu être partiellement écrite.";
// Une progression de ce libellé dit que l'installateur a pu écrire sur la clé.
bool touche_la_cle(std::string_view libelle);
// Déjà administrateur : l'installateur, lancé directement, a fini avant de se connecter.
inline constexpr std::string_view message_installateur_arrete =
    "L’installateur s’est arrêté avant de se connecter.";

// Ce que le lanceur a démarré : l'invite des droits (PowerShell, pkexec), ou l'installateur
// lui-même quand nous les avons déjà.
struct Lancement {
    plateforme::Processus processus;
    // Le refus quand ce processus finit avant que l'installateur se connecte.
    std::string_view message_fin = message_droits_refuses;
    // Le processus est l'installateur : une annulation ne l'arrête jamais.
    bool installateur = false;
};
// Démarre `EXECUTABLE --interne DEMANDE` avec les droits administrateur : PowerShell RunAs
// (windows/), pkexec (linux/).
using Lanceur = std::function<Resultat<Lancement>(const ChaineSysteme& executable,
                                                  const std::string& texte_demande)>;

// Fil de l'installation : tous les événements, puis un seul événement final, sur `evenements`.
// `annulation` levée (vide : jamais) : l'invite arrêtée si elle tourne, écoute et connexions
// fermées, et pour événement final un refus qui commence par `message_installation_annulee`.
void tache_installation(ChaineSysteme chemin, disques::Disque disque, std::string confirmation,
                        Emetteur<installateur::Evenement> evenements, Lanceur lanceur,
                        PartAnnulation annulation = {});

// Réussit une fois l'événement final de l'installateur relayé.
Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements, const Lanceur& lanceur,
                           std::chrono::milliseconds limite = limite_consentement,
                           PartAnnulation annulation = {});

// Ce que les tests et le programme d'essai changent au lancement.
struct ReglagesLancement {
    std::chrono::milliseconds limite = limite_consentement;
    std::optional<ChaineSysteme> executable;  // l'installateur ; cet exécutable quand vide
    // Le pair attendu sur le canal, et son horloge, qui sert aussi à la limite.
    OptionsCanal canal;
    // Prise en compte à chaque tour du canal (au plus ~200 ms) ; vide : jamais annulée.
    PartAnnulation annulation;
};
Succes lancer_installateur(const ChaineSysteme& chemin, const disques::Disque& disque,
                           const std::string& confirmation,
                           Emetteur<installateur::Evenement>& evenements, const Lanceur& lanceur,
                           const ReglagesLancement& reglages);
// `tache_installation` avec ses réglages (tests).
void tache_installation_reglee(ChaineSysteme chemin, disques::Disque disque,
                               std::string confirmation,
                               Emetteur<installateur::Evenement> evenements, Lanceur lanceur,
                               ReglagesLancement reglages);

}  // namespace velmora::elevation
