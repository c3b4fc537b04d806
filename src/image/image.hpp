// Vérification de l'archive de l'image, écriture sur la clé et relecture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "image/gpt.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

inline constexpr std::uint64_t taille_archive_max = 8'000'000'000;
inline constexpr std::uint64_t taille_image_max = 8'000'000'000;
inline constexpr std::size_t taille_bloc = 1'048'576;  // lectures et écritures par 1 Mio

// Résultat d'une vérification réussie ; détruire l'enregistrement supprime la copie.
struct ImageVerifiee {
    TableGpt table;
    plateforme::Fichier copie;
    std::uint64_t octets = 0;
    std::array<std::uint8_t, 32> somme{};
};

// Reçoit un libellé et une fraction de 0 à 1 ; vide : pas de rapport.
using Rapporteur = std::function<void(std::string_view libelle, float fraction)>;

// La somme attendue, lue dans `chemin` suivi de ".sha256" : 64 chiffres hexadécimaux en
// minuscules.
Resultat<std::string> lire_somme_attendue(const ChaineSysteme& chemin);
// La même chose depuis le contenu du fichier .sha256 et le nom de l'image sans son dossier.
Resultat<std::string> lire_texte_somme(std::string_view contenu,
                                       const std::optional<std::string>& nom_image);

Resultat<ImageVerifiee> verifier_image(const ChaineSysteme& chemin,
                                       const Rapporteur& progression = {});

// Ce que l'écriture a fait de la clé, pour l'appelant.
struct BilanEcriture {
    bool commencee = false;  // au moins une écriture tentée sur la clé
};

// Demandée avant la première écriture, puis à chaque bloc écrit ou relu : faux pour arrêter.
// Vide : toujours poursuivre.
using Poursuite = std::function<bool()>;
inline constexpr std::string_view message_ecriture_arretee =
    "L’écriture a été arrêtée avant la fin.";
// Au lieu du texte du système quand la clé a disparu pendant l'écriture ou la relecture.
inline constexpr std::string_view message_retiree_ecriture =
    "La clé a été retirée pendant l’écriture.";
inline constexpr std::string_view message_retiree_relecture =
    "La clé a été retirée pendant la relecture.";

// Écrit l'image, la relit, la compare, puis adapte la GPT à une clé plus grande.
// `image` est détruite avant le retour, quel qu'il soit : la copie disparaît. Un échec une
// fois l'écriture commencée efface les tables de la clé (`effacer_tables`) avant le retour ;
// un arrêt demandé par `poursuivre` est un tel échec. Un échec du support disparu (clé
// retirée) rend `message_retiree_ecriture` ou `message_retiree_relecture`.
Succes ecrire_et_verifier(ImageVerifiee image, plateforme::Peripherique& disque,
                          std::uint64_t octets_cle, const Rapporteur& progression,
                          BilanEcriture* bilan = nullptr, const Poursuite& poursuivre = {});

// Des zéros sur les LBA 0 à 33 (MBR protecteur, GPT primaire) et sur les 33 derniers secteurs
// de la clé (GPT de secours), puis la purge. Au mieux : les refus du support sont ignorés.
void effacer_tables(plateforme::Peripherique& disque, std::uint64_t octets_cle);

}  // namespace velmora::image
