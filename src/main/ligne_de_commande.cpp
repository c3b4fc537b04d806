#include "main/ligne_de_commande.hpp"

#include <string>

#include "disques/disques.hpp"
#include "image/image.hpp"
#include "installateur/installateur.hpp"
#include "interface/interface.hpp"
#include "main/mode.hpp"
#include "plateforme/console.hpp"

namespace velmora {

namespace {

Resultat<std::string> lister(disques::SourceDisques& source) {
    auto disques = source.lister();
    if (!disques) return disques.echec();
    if (disques->empty()) return std::string("Aucun disque USB éligible.\n");
    std::string sortie;
    for (const auto& d : *disques) {
        sortie += d.identifiant + "  " + d.modele + "  " + std::to_string(d.octets) + " octets\n";
    }
    return sortie;
}

Resultat<std::string> verifier(const ChaineSysteme& chemin) {
    auto image = image::verifier_image(chemin);
    if (!image) return image.echec();
    // La copie privée est supprimée quand `image` est détruite, à la sortie de la fonction.
    return "Image Velmora valide, " + std::to_string(image->octets) + " octets décompressés.\n";
}

Resultat<std::string> interne(const ChaineSysteme& argument, const Systeme& systeme) {
    // Élevé par Start-Process, l'installateur a une console à lui seul, que Windows Terminal
    // montre réduite malgré -WindowStyle Hidden : la fermer l'arrêterait en pleine écriture.
    // Sans console, ses PowerShell partent avec CREATE_NO_WINDOW.
    plateforme::quitter_console_a_soi_seul();
    const auto texte = en_texte(argument);
    if (!texte) return echec(std::string(installateur::message_demande_invalide));
    auto fait = installateur::executer_installateur(*texte, systeme.source, systeme.acces);
    if (!fait) return fait.echec();
    return std::string();
}

Resultat<std::string> fenetre(const Systeme& systeme) {
    // Lancée depuis l'Explorateur : pas de fenêtre noire derrière la fenêtre, qui la fermerait
    // avec elle. Depuis cmd.exe ou PowerShell, la console est partagée et reste.
    plateforme::quitter_console_a_soi_seul();
    const interface::PartiesSysteme parties { systeme.source, systeme.selecteur, systeme.lanceur };
    return mode_fenetre({[&parties] { return interface::lancer_fenetre(parties); },
                         plateforme::console_presente, plateforme::montrer_alerte});
}

Resultat<std::string> executer_mode(const std::vector<ChaineSysteme>& a, const Systeme& systeme) {
    switch (choisir_mode(a)) {
        case Mode::Fenetre:
            return fenetre(systeme);
        case Mode::Lister:
            return lister(systeme.source);
        case Mode::Verifier:
            return verifier(a[1]);
        case Mode::Interne:
            return interne(a[1], systeme);
        case Mode::Usage:
            break;
    }
    return echec(texte_usage);
}

}  // namespace

int executer_ligne_de_commande(const std::vector<ChaineSysteme>& arguments,
                               const Systeme& systeme) {
    const auto resultat = executer_mode(arguments, systeme);
    if (!resultat) {
        plateforme::ecrire_erreur(resultat.message() + "\n");
        return 1;
    }
    if (!resultat->empty()) plateforme::ecrire_sortie(*resultat);
    return 0;
}

}  // namespace velmora
