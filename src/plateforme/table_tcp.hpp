// Table des connexions TCP du système, lue pour savoir qui tient l'autre bout d'une connexion
// de la boucle locale. Commune aux systèmes : seul son remplissage leur est propre.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "commun/adresse.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::plateforme {

struct LigneTcp {
    AdresseSocket locale;
    AdresseSocket distante;
    bool etablie = false;            // ESTABLISHED
    bool rattachee = false;          // encore tenue par un processus (Linux : inode non nul)
    std::uint32_t proprietaire = 0;  // uid (Linux), PID (Windows)
};

// Les lignes IPv4 de /proc/net/tcp (adresses au format du noyau d'une machine petit-boutiste) ;
// une ligne illisible est ignorée.
std::vector<LigneTcp> lire_table_tcp_linux(std::string_view texte);

// Le propriétaire du bout `pair` d'une connexion établie avec `nous` : seulement une ligne
// établie et encore tenue ; une socket déjà fermée ne dit plus rien de sûr.
std::optional<std::uint32_t> proprietaire_connexion(std::span<const LigneTcp> table,
                                                    const AdresseSocket& pair,
                                                    const AdresseSocket& nous);

// Windows : ce que dit d'un pair un OpenProcess refusé avec ce code. Accès refusé (5) : un
// processus bien vivant d'un autre compte (élévation par un autre administrateur, protection
// administrateur) ; tout autre code (87 : plus de processus sous ce PID) : introuvable.
VuePair vue_processus_ferme(std::uint32_t code);

}  // namespace velmora::plateforme
