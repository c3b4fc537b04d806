// Ce que la fenêtre ajoute aux messages qu'elle reçoit : une phrase qui dit quoi faire, et le
// contrôle du chemin de l'image avant le dialogue de confirmation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commun/texte.hpp"

namespace velmora::interface {

// Le refus final de l'installation, suivi de ce que l'utilisateur peut y faire quand la
// fenêtre le sait ; sinon inchangé.
std::string refus_avec_conseil(std::string message);

// L'échec de l'inventaire : une ligne qui dit quoi faire, puis le texte du système.
std::string inventaire_avec_conseil(std::string_view message);

// Ce que le contrôle du chemin a vu de l'image ou de sa somme.
// absent : introuvable ou impossible à ouvrir ; pas_ordinaire : dossier, périphérique, lien.
enum class EtatFichier { ordinaire, absent, pas_ordinaire };
struct ConstatChemin {
    EtatFichier image = EtatFichier::ordinaire, somme = EtatFichier::ordinaire;
    std::string detail_image, detail_somme;  // le texte du système quand il y en a un
};
// Le message de la ligne d'erreur pour ce constat ; rien quand les deux fichiers sont là.
std::optional<std::string> message_chemin(const ConstatChemin& constat);

// Le contrôle réel, sans droits : l'image et sa somme `.sha256` (le chemin tel que tapé,
// suivi de ".sha256") sont-elles des fichiers ordinaires qu'on peut ouvrir ?
ConstatChemin constater_chemin(const ChaineSysteme& chemin);

}  // namespace velmora::interface
