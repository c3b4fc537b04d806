// L'éjection de la clé une fois installée : les messages communs aux deux systèmes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"
#include "disques/disque.hpp"

namespace velmora::disques {

inline constexpr std::string_view message_cle_ejectee = "Clé éjectée : tu peux la retirer.";
// Linux sans udisks2 : rien ne coupe la clé sans les droits administrateur.
inline constexpr std::string_view message_retirer_apres_voyant =
    "Tu peux retirer la clé une fois son voyant éteint.";
inline constexpr std::chrono::seconds delai_ejection{60};

// Éjecte la clé : le texte à montrer une fois faite, ou un échec en une ligne. Windows par
// l'interface du disque (windows/), Linux par udisks2 (linux/).
using Ejection = std::function<Resultat<std::string>(const Disque&)>;

// « La clé n’a pas pu être éjectée (RAISON). … »
Echec echec_ejection(std::string_view raison);

}  // namespace velmora::disques
