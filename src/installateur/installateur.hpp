// L'installateur élevé : une demande reçue, la clé vérifiée, l'image écrite, tout rapporté.
#pragma once

#include <chrono>
#include <string_view>

#include "commun/adresse.hpp"
#include "commun/resultat.hpp"
#include "disques/disques.hpp"
#include "installateur/demande.hpp"
#include "installateur/progression.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::installateur {

// `--interne` : le texte de la demande qui suit l'option. La clé est retrouvée par `source` et
// prise par `acces`.
Succes executer_installateur(std::string_view texte_demande, disques::SourceDisques& source,
                             plateforme::AccesPeripheriques& acces);

// L'installation proprement dite : image vérifiée, clé prise, écrite et relue.
Succes installer_image(const Demande& demande, SuiviProgression& suivi,
                       disques::SourceDisques& source, plateforme::AccesPeripheriques& acces);

// 127.0.0.0/8, ou ::1 exactement ; la forme IPv4 dans IPv6 n'en est pas.
bool est_boucle_locale(const AdresseSocket& adresse);

// Le nonce que fait la fenêtre : 32 caractères de la Base64 URL (24 octets). Rien d'autre ne
// part sur la connexion, ni ligne coupée ni texte sans fin.
bool est_nonce_valide(std::string_view nonce);

// Délais de la connexion à la fenêtre.
inline constexpr std::chrono::milliseconds delai_connexion{3000};
inline constexpr std::chrono::milliseconds delai_envoi{2000};
// Après l'événement final, le temps laissé à la fenêtre pour fermer de son côté : jusque-là
// elle peut encore voir quel processus lui parle.
inline constexpr std::chrono::milliseconds attente_fermeture{2000};

inline constexpr std::string_view message_demande_invalide = "Demande invalide.";

inline constexpr std::string_view message_adresse_invalide =
    "Adresse de contrôle de l’installateur invalide.";
inline constexpr std::string_view message_identite_invalide =
    "La confirmation ou l’identité de la clé est invalide.";
// La fenêtre a lâché la connexion avant que la clé soit prise : rien n'est touché.
inline constexpr std::string_view message_fenetre_partie =
    "La fenêtre a fermé la connexion de contrôle : la clé n’a pas été touchée.";
inline constexpr std::string_view suffixe_ecriture_partielle =
    " La clé a pu être partiellement écrite.";

}  // namespace velmora::installateur
