// Le choix du mode selon les arguments, et le code de sortie.
#pragma once

#include <vector>

#include "commun/texte.hpp"
#include "main/systeme.hpp"

namespace velmora {

inline constexpr const char* texte_usage =
    "Utilise velmora-usb, velmora-usb --lister ou velmora-usb --verifier IMAGE.img.gz.";

// Exécute le mode choisi avec les parties de `systeme` ; 0 en cas de succès, 1 avec le message
// sur l'erreur standard.
int executer_ligne_de_commande(const std::vector<ChaineSysteme>& arguments, const Systeme& systeme);

}  // namespace velmora
