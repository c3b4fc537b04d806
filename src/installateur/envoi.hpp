// Le bout écrivain du canal de contrôle, côté installateur.
#pragma once

#include "commun/resultat.hpp"
#include "installateur/demande.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::installateur {

// Le JSON compact de l'événement et un LF, écrits directement : la fenêtre le voit aussitôt.
Succes envoyer_evenement(plateforme::Connexion& connexion, const Evenement& evenement);

}  // namespace velmora::installateur
