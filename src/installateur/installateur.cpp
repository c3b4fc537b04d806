#include "installateur/installateur.hpp"

#include <array>
#include <chrono>

#include "disques/disques.hpp"
#include "image/image.hpp"
#include "installateur/envoi.hpp"
#include "plateforme/reseau.hpp"
#include "plateforme/volumes.hpp"

namespace velmora::installateur {

namespace {

using namespace std::chrono_literals;

bool identite_confirmee(const Demande& demande, disques::SourceDisques& source) {
    if (demande.confirmation != demande.disque.identifiant) return false;
    // Un inventaire en échec compte comme ne contenant pas la clé.
    return disques::verifier_cle_selectionnee(demande.disque, source).ok();
}

// Lit et jette jusqu'à la fermeture par la fenêtre, ou jusqu'au délai.
void attendre_fermeture(plateforme::Connexion& connexion) {
    if (!connexion.delai_lecture(attente_fermeture)) return;
    std::array<std::uint8_t, 256> tampon{};
    const auto limite = std::chrono::steady_clock::now() + attente_fermeture;
    while (std::chrono::steady_clock::now() < limite) {
        auto n = connexion.lire(tampon);
        if (!n || *n == 0) return;
    }
}

}  // namespace

bool est_nonce_valide(std::string_view nonce) {
    if (nonce.size() != 32) return false;
    for (const char c : nonce) {
        const bool permis = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!permis) return false;
    }
    return true;
}

bool est_boucle_locale(const AdresseSocket& adresse) {
    if (!adresse.ipv6) return adresse.ip[0] == 127;
    for (std::size_t i = 0; i < 15; ++i) {
        if (adresse.ip[i] != 0) return false;
    }
    return adresse.ip[15] == 1;
}

Succes installer_image(const Demande& demande, SuiviProgression& suivi,
                       disques::SourceDisques& source, plateforme::AccesPeripheriques& acces) {
    const image::Rapporteur rapporteur = [&suivi](std::string_view libelle, float fraction) {
        signaler_progression(suivi, libelle, fraction);
    };
    auto image = image::verifier_image(demande.chemin, rapporteur);
    if (!image) return image.echec();
    if (image->octets > demande.disque.octets) {
        return echec("L’image exige " + std::to_string(image->octets) +
                     " octets, la clé n’en contient que " + std::to_string(demande.disque.octets) +
                     ".");
    }
    signaler_progression(suivi, "Préparation de la clé USB", 0.0f);
    // Une fenêtre qui a lâché (refus, délai, annulation) ne verra rien : la clé n'est pas prise.
    if (fenetre_partie(suivi)) return echec(std::string(message_fenetre_partie));
    // En cas d'échec, l'image vérifiée est détruite au retour et sa copie privée avec elle.
    auto cle = disques::ouvrir_cle_exclusive(demande.disque, source, acces);
    if (!cle) return cle.echec();
    image::BilanEcriture bilan;
    // Vu de nouveau avant la première écriture, puis à chaque bloc écrit ou relu.
    const image::Poursuite poursuivre = [&suivi] { return !fenetre_partie(suivi); };
    auto ecrit = image::ecrire_et_verifier(std::move(*image), *cle->disque_physique,
                                           demande.disque.octets, rapporteur, &bilan, poursuivre);
    // Volumes encore verrouillés : le système oublie les anciennes partitions avant qu'il
    // puisse remonter un volume là où l'image est maintenant. Après un échec aussi, une fois
    // la clé touchée (et ses tables déjà effacées par l'écriture) : sinon il montrerait
    // l'ancienne disposition jusqu'au prochain branchement. Un refus du système ne change
    // rien au résultat.
    if (ecrit || bilan.commencee) (void)cle->disque_physique->actualiser_partitions();
    // Quoi qu'il arrive, tout est fermé avant le rapport : disque brut d'abord, puis les
    // volumes dans l'ordre de la liste (fermer un volume libère son verrou).
    cle->fermer();
    if (!ecrit) return echec(ecrit.message() + std::string(suffixe_ecriture_partielle));
    return {};
}

Succes executer_installateur(std::string_view texte_demande, disques::SourceDisques& source,
                             plateforme::AccesPeripheriques& acces) {
    auto demande = decoder_demande(texte_demande);
    if (!demande) return demande.echec();
    if (!est_boucle_locale(demande->adresse)) return echec(std::string(message_adresse_invalide));
    if (!est_nonce_valide(demande->nonce)) return echec(std::string(message_demande_invalide));
    auto connexion = plateforme::connecter(demande->adresse, delai_connexion);
    if (!connexion) return connexion.echec();
    auto delai = connexion->delai_envoi(delai_envoi);
    if (!delai) return delai.echec();
    // Le nonce part avant toute vérification : la fenêtre saura toujours pourquoi on refuse.
    auto annonce = connexion->envoyer(demande->nonce + "\n");
    if (!annonce) return annonce.echec();

    Evenement final = Termine{};
    if (!identite_confirmee(*demande, source)) {
        final = Refuse{std::string(message_identite_invalide)};
    } else {
        SuiviProgression suivi;
        suivi.connexion = &*connexion;
        auto installe = installer_image(*demande, suivi, source, acces);
        // Personne ne lira l'événement final : la sortie est celle d'un envoi final raté.
        if (suivi.fenetre_partie) return installe;
        if (!installe) final = Refuse{installe.message()};
    }
    // La connexion est fermée à la sortie, une fois l'événement final écrit ou perdu.
    auto envoye = envoyer_evenement(*connexion, final);
    if (envoye) attendre_fermeture(*connexion);
    return envoye;
}

}  // namespace velmora::installateur
