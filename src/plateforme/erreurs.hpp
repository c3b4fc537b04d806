// Les erreurs du système, changées ici une fois pour toutes en messages texte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::plateforme {

// "{message du système} (os error {code})", ou la forme de repli de Windows.
std::string texte_erreur_systeme(std::uint32_t code);
// Le texte de la dernière erreur du système pour le fil courant (errno, GetLastError).
std::string texte_derniere_erreur();

inline constexpr std::string_view lecture_incomplete = "failed to fill whole buffer";
inline constexpr std::string_view ecriture_incomplete = "failed to write whole buffer";
inline constexpr std::string_view texte_non_utf8 = "stream did not contain valid UTF-8";

}  // namespace velmora::plateforme
