// Canal de contrôle, côté fenêtre : l'écoute, son nonce, et le relais des événements de
// l'installateur.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commun/adresse.hpp"
#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "installateur/demande.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::elevation {

struct CanalOuvert {
    plateforme::Ecouteur ecouteur;
    AdresseSocket adresse;  // 127.0.0.1 et le port choisi par le système
    std::string nonce;      // 24 octets du hasard en Base64 URL sans remplissage
};

Resultat<CanalOuvert> ouvrir_canal();

// Appelée quand aucune connexion n'attend : rien pour attendre encore, un message pour finir.
using RegleAttente = std::function<std::optional<std::string>()>;

// Attend l'installateur, vérifie son nonce et relaie ses événements jusqu'à l'événement
// final. L'écoute est fermée au retour.
Succes suivre_canal(plateforme::Ecouteur ecouteur, std::string_view nonce,
                    Emetteur<installateur::Evenement>& evenements, const RegleAttente& regle);

// Bornes du canal, exposées pour les tests.
inline constexpr std::size_t taille_tampon_canal = 8192;
inline constexpr std::size_t longueur_ligne_max = 1 << 20;

inline constexpr std::string_view message_interrompu =
    "L’écriture a été interrompue. Recommence l’installation avant d’utiliser la clé.";
inline constexpr std::string_view message_ligne_trop_longue =
    "L’installateur a envoyé une ligne trop longue. Recommence l’installation avant d’utiliser "
    "la clé.";

}  // namespace velmora::elevation
