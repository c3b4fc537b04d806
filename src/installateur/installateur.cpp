#include "installateur/installateur.hpp"

#include "disques/disques.hpp"
#include "image/image.hpp"
#include "installateur/envoi.hpp"

namespace velmora::installateur {

namespace {

using namespace std::chrono_literals;

bool identite_confirmee(const Demande& demande) {
    if (demande.confirmation != demande.disque.identifiant) return false;
    // Un inventaire en échec compte comme ne contenant pas la clé.
    return disques::verifier_cle_selectionnee(demande.disque).ok();
}

}  // namespace

bool est_boucle_locale(const AdresseSocket& adresse) {
    if (!adresse.ipv6) return adresse.ip[0] == 127;
    for (std::size_t i = 0; i < 15; ++i) {
        if (adresse.ip[i] != 0) return false;
    }
    return adresse.ip[15] == 1;
}

Succes installer_image(const Demande& demande, SuiviProgression& suivi,
                       plateforme::AccesPeripheriques& acces) {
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
    // En cas d'échec, l'image vérifiée est détruite au retour et sa copie privée avec elle.
    auto cle = disques::ouvrir_cle_exclusive(demande.disque, acces);
    if (!cle) return cle.echec();
    auto ecrit = image::ecrire_et_verifier(std::move(*image), *cle->disque_physique,
                                           demande.disque.octets, rapporteur);
    // Volumes encore verrouillés : le système oublie les anciennes partitions avant qu'il
    // puisse remonter un volume là où l'image est maintenant. La clé est complète et
    // vérifiée : un refus du système ne change rien au résultat.
    if (ecrit) (void)cle->disque_physique->actualiser_partitions();
    // Quoi qu'il arrive, tout est fermé avant le rapport : disque brut d'abord, puis les
    // volumes dans l'ordre de la liste (fermer un volume libère son verrou).
    cle->fermer();
    if (!ecrit) return echec(ecrit.message() + std::string(suffixe_ecriture_partielle));
    return {};
}

Succes executer_installateur(std::string_view texte_demande,
                             plateforme::AccesPeripheriques& acces) {
    auto demande = decoder_demande(texte_demande);
    if (!demande) return demande.echec();
    if (!est_boucle_locale(demande->adresse)) return echec(std::string(message_adresse_invalide));
    auto connexion = plateforme::connecter(demande->adresse, 3s);
    if (!connexion) return connexion.echec();
    auto delai = connexion->delai_envoi(2s);
    if (!delai) return delai.echec();
    // Le nonce part avant toute vérification : la fenêtre saura toujours pourquoi on refuse.
    auto annonce = connexion->envoyer(demande->nonce + "\n");
    if (!annonce) return annonce.echec();

    Evenement final = Termine{};
    if (!identite_confirmee(*demande)) {
        final = Refuse{std::string(message_identite_invalide)};
    } else {
        SuiviProgression suivi;
        suivi.connexion = &*connexion;
        auto installe = installer_image(*demande, suivi, acces);
        if (!installe) final = Refuse{installe.message()};
    }
    // La connexion est fermée à la sortie, une fois l'événement final écrit ou perdu.
    return envoyer_evenement(*connexion, final);
}

}  // namespace velmora::installateur
