// Suivi de progression de l'installateur : une ligne par libellé ou par pourcentage entier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plateforme/reseau.hpp"

namespace velmora::installateur {

struct SuiviProgression {
    std::string dernier_libelle;
    std::int32_t dernier_pourcentage = -1;
    plateforme::Connexion* connexion = nullptr;  // empruntée ; l'exécution la possède
    bool fenetre_partie = false;                 // vu une fois, retenu
};

// La fenêtre a-t-elle lâché la connexion (fin de flux ou réinitialisation en attente) ? Vu
// sans attendre ni lire de données ; sans connexion, jamais.
bool fenetre_partie(SuiviProgression& suivi);

// 100 × fraction en simple précision, tronqué ; NaN donne 0, les excès la borne la plus proche.
std::int32_t pourcentage_entier(float fraction);

// N'échoue jamais pour l'appelant : un envoi raté est ignoré et l'installation continue.
void signaler_progression(SuiviProgression& suivi, std::string_view libelle, float fraction);

}  // namespace velmora::installateur
