// Les erreurs du système, changées ici une fois pour toutes en messages texte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"

namespace velmora::plateforme {

// "{message du système} (os error {code})", ou la forme de repli de Windows.
std::string texte_erreur_systeme(std::uint32_t code);
// Le texte de la dernière erreur du système pour le fil courant (errno, GetLastError).
std::string texte_derniere_erreur();
// Les mêmes textes dans un échec qui garde le code, pour qui doit dire quoi faire.
Echec echec_systeme(std::uint32_t code);
Echec echec_derniere_erreur();
// Un autre programme tient la ressource : EBUSY ; ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION.
bool code_occupe(std::uint32_t code);
// Le périphérique a disparu (clé retirée) : ENODEV, ENXIO, ENOSPC ; ERROR_DEVICE_NOT_CONNECTED,
// ERROR_NO_SUCH_DEVICE, ERROR_NOT_READY, ERROR_FILE_NOT_FOUND.
bool code_support_disparu(std::uint32_t code);

// Linux : la locale des textes du système. Celle de l'environnement (LC_ALL, LC_MESSAGES, LANG),
// sinon, pkexec les ayant effacées, celle du système, lue dans les contenus donnés dans l'ordre
// (/etc/locale.conf, /etc/default/locale) ; vide pour les textes anglais de la locale C.
std::string locale_des_messages(const char* lc_all, const char* lc_messages, const char* lang,
                                const std::vector<std::string>& fichiers);
// Linux : le texte de `code` dans la locale `nom` (UTF-8 seulement), sinon celui de la locale C.
std::string texte_erreur_systeme_en(std::uint32_t code, const std::string& nom);

inline constexpr std::string_view lecture_incomplete = "failed to fill whole buffer";
inline constexpr std::string_view ecriture_incomplete = "failed to write whole buffer";
inline constexpr std::string_view texte_non_utf8 = "stream did not contain valid UTF-8";

}  // namespace velmora::plateforme
