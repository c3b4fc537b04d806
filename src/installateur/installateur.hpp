// L'installateur élevé : une demande reçue, la clé vérifiée, l'image écrite, tout rapporté.
#pragma once

#include <string_view>

#include "commun/adresse.hpp"
#include "commun/resultat.hpp"
#include "installateur/demande.hpp"
#include "installateur/progression.hpp"
#include "plateforme/plateforme.hpp"

namespace velmora::installateur {

// `--interne` : le texte de la demande qui suit l'option.
Succes executer_installateur(std::string_view texte_demande,
                             plateforme::AccesPeripheriques& acces = plateforme::acces_systeme());

// L'installation proprement dite : image vérifiée, clé prise, écrite et relue.
Succes installer_image(const Demande& demande, SuiviProgression& suivi,
                       plateforme::AccesPeripheriques& acces);

// 127.0.0.0/8, ou ::1 exactement ; la forme IPv4 dans IPv6 n'en est pas.
bool est_boucle_locale(const AdresseSocket& adresse);

inline constexpr std::string_view message_adresse_invalide =
    "Adresse de contrôle de l’installateur invalide.";
inline constexpr std::string_view message_identite_invalide =
    "La confirmation ou l’identité de la clé est invalide.";
inline constexpr std::string_view suffixe_ecriture_partielle =
    " La clé a pu être partiellement écrite.";

}  // namespace velmora::installateur
