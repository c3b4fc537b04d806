// La demande d'installation, les événements du canal de contrôle, et le texte de la demande.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "commun/adresse.hpp"
#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/disque.hpp"

namespace velmora::installateur {

struct Demande {
    ChaineSysteme chemin;
    disques::Disque disque;
    std::string confirmation;
    AdresseSocket adresse;
    std::string nonce;
};

struct Progression {
    std::string libelle;
    float fraction = 0;
};
struct Termine {};
struct Refuse {
    std::string message;
};
using Evenement = std::variant<Progression, Termine, Refuse>;

// JSON compact, clés dans l'ordre de déclaration.
Resultat<std::string> ecrire_demande(const Demande& demande);
Resultat<Demande> lire_demande(std::string_view json);
std::string ecrire_evenement(const Evenement& evenement);
Resultat<Evenement> lire_evenement(std::string_view json);

// Le texte de la demande : son JSON compact en Base64 URL sans remplissage.
Resultat<std::string> encoder_demande(const Demande& demande);
Resultat<Demande> decoder_demande(std::string_view texte);

}  // namespace velmora::installateur
