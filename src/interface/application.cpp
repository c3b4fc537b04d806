#include "interface/application.hpp"
#include "plateforme/bureau.hpp"

#include <system_error>
#include <thread>
#include <type_traits>

#include "elevation/elevation.hpp"

namespace velmora::interface {

namespace {

using installateur::Evenement;

// Messages de nos cas limites : une tâche morte sans résultat, un fil impossible à créer.
constexpr std::string_view inventaire_interrompu =
    "L’inventaire des disques s’est arrêté sans résultat. Actualise la liste.";
constexpr std::string_view selecteur_interrompu =
    "Le sélecteur de fichiers s’est arrêté sans résultat. Colle le chemin ou glisse l’image.";
constexpr std::string_view installation_interrompue =
    "Le suivi de l’installation s’est arrêté sans résultat final. La clé a pu être "
    "partiellement écrite.";

constexpr std::string_view ejection_interrompue =
    "L’éjection s’est arrêtée sans résultat. Retire la clé une fois son voyant éteint.";
// Ajouté au refus quand l'arrêt a eu lieu pendant l'écriture : l'installateur efface alors
// les tables de partitions avant de rendre la main.
constexpr std::string_view suite_arret_ecriture =
    " Elle reste sans table de partitions : relance l’installation avant de t’en servir.";

std::string fil_impossible(std::string_view tache, const std::system_error& e) {
    return "Impossible de lancer " + std::string(tache) + " (" + e.what() + ").";
}

// Une exception dans une tâche ne doit pas arrêter le programme : son canal se ferme
// sans valeur, et la fenêtre le voit.
template <class F>
void sans_exception(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// Démarre `f` sur un fil détaché qui envoie son résultat puis réveille la fenêtre ; rend le
// bout de réception, ou rien avec la ligne d'erreur quand le fil n'a pas pu naître.
template <class R>
std::optional<Recepteur<R>> lancer_tache(const Taches& taches, std::function<R()> f,
                                         const std::shared_ptr<Reveil>& reveil,
                                         std::string_view nom, std::optional<std::string>& erreur) {
    auto [emetteur, recepteur] = creer_file_messages<R>();
    try {
        taches.demarrer_fil([f = std::move(f), tx = std::move(emetteur), r = reveil]() mutable {
            sans_exception([&] { tx.envoyer(f()); });
            // Le canal est fermé avant le réveil : la fenêtre voit la fin dans la même image.
            { auto fin = std::move(tx); }
            if (r) r->reveiller();
        });
    } catch (const std::system_error& e) {
        erreur = fil_impossible(nom, e);
        return std::nullopt;
    }
    return std::move(recepteur);
}

}  // namespace

void Reveil::reveiller() {
    std::lock_guard g(verrou_);
    if (action_) action_();
}

void Reveil::eteindre() {
    std::lock_guard g(verrou_);
    action_ = nullptr;
}

Application::Application(Taches t, std::shared_ptr<Reveil> r, std::string chemin_initial)
    : chemin_image(std::move(chemin_initial)), taches(std::move(t)), reveil(std::move(r)) {
    lancer_inventaire();
    if (taches.surveillance)
        surveillance_ = taches.surveillance([vu = branchement_vu_, r = reveil] {
            vu->store(true);
            if (r) r->reveiller();
        });
}

Application::~Application() {
    surveillance_.reset();
    // Une installation encore suivie ne doit pas survivre à la fenêtre.
    if (annulation_) annulation_->demander();
}

void Application::effacer_selection() {
    selection.reset();
    confirmation_ouverte = false;
}

void Application::prendre_inventaire() {
    if (!inventaire) return;
    std::optional<ResultatInventaire> r;
    const auto etat = inventaire->prendre(r);
    if (etat == EtatPrise::vide) return;
    inventaire.reset();
    if (etat == EtatPrise::ferme || !r->ok()) {
        liste_disques.clear();
        effacer_selection();
        erreur = etat == EtatPrise::ferme ? std::string(inventaire_interrompu) : r->message();
        return;
    }
    auto& liste = r->valeur();
    if (selection) {
        bool presente = false;
        for (const auto& d : liste) presente = presente || d == *selection;
        if (!presente) effacer_selection();
    }
    liste_disques = std::move(liste);
}

void Application::prendre_selecteur() {
    if (!selecteur) return;
    std::optional<ResultatSelecteur> r;
    const auto etat = selecteur->prendre(r);
    if (etat == EtatPrise::vide) return;
    selecteur.reset();
    if (etat == EtatPrise::ferme) {
        erreur = std::string(selecteur_interrompu);
    } else if (!r->ok()) {
        erreur = r->message();
    } else if (r->valeur()) {
        chemin_image = *r->valeur();
        erreur.reset();
        installee = false;
    }
}

void Application::prendre_evenements() {
    if (!evenements) return;
    for (;;) {
        std::optional<Evenement> e;
        const auto etat = evenements->prendre(e);
        if (etat == EtatPrise::vide) break;
        if (etat == EtatPrise::ferme) {
            erreur = std::string(installation_interrompue);
            break;
        }
        if (auto* p = std::get_if<installateur::Progression>(&*e)) {
            avancement = std::pair(p->libelle, p->fraction);
            temps_restant.noter(p->libelle, p->fraction, horloge());
            continue;
        }
        if (std::holds_alternative<installateur::Termine>(*e)) {
            installee = true;
        } else {
            erreur = std::get<installateur::Refuse>(*e).message;
            if (arret_demande && erreur->starts_with(elevation::message_installation_annulee) &&
                erreur->ends_with(elevation::suffixe_annulation_ecriture))
                *erreur += suite_arret_ecriture;
        }
        break;
    }
    if (installee || erreur) {
        if (erreur) {
            echec_installation_ = avancement ? avancement->second : 0.0f;
            cle_installee.reset();
        }
        evenements.reset();
        avancement.reset();
        annulation_.reset();
        arret_ouvert = arret_demande = fermeture_en_attente_ = false;
    }
}

void Application::prendre_ejection() {
    if (!ejection) return;
    std::optional<ResultatEjection> r;
    const auto etat = ejection->prendre(r);
    if (etat == EtatPrise::vide) return;
    ejection.reset();
    if (etat == EtatPrise::ferme)
        erreur = std::string(ejection_interrompue);
    else if (!r->ok())
        erreur = r->message();
    else
        ejection_faite = r->valeur();
}

void Application::prendre_depot(Cadre& cadre) {
    if (installation_en_cours() || confirmation_ouverte || cadre.fichiers_deposes.empty()) return;
    const auto& premier = cadre.fichiers_deposes.front();
    if (!premier) return;
    chemin_image = utf8_avec_remplacement(premier->octets);
    installee = false;
}

void Application::mettre_a_jour(Cadre& cadre) {
    dessin.debut_image();
    prendre_inventaire();
    prendre_selecteur();
    const bool en_cours = installation_en_cours();
    prendre_evenements();
    prendre_ejection();
    suivre_fermeture(cadre, en_cours && !installation_en_cours());
    suivre_branchements(cadre);
    prendre_depot(cadre);
    dessiner_panneau(cadre);
    if (confirmation_ouverte && selection) {
        const disques::Disque copie = *selection;
        dessiner_confirmation(copie);
    }
    if (arret_ouvert && installation_en_cours()) dessiner_arret();
    // La tâche d'installation ne réveille jamais la fenêtre : on y retourne toutes les 100 ms.
    // Demandé après le dessin, qui a pu lancer l'installation dans cette image.
    if (installation_en_cours()) cadre.image_dans(std::chrono::milliseconds(100));
    suivre_barre_des_taches();
}

// Normal pendant l'installation, en erreur après un refus tant que son message est là.
void Application::suivre_barre_des_taches() {
    if (!erreur || installation_en_cours()) echec_installation_.reset();
    const auto borne = [](float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; };
    EtatBarre voulu{plateforme::EtatBarreDesTaches::aucun, 0.0f};
    if (avancement)
        voulu = {plateforme::EtatBarreDesTaches::normal, borne(avancement->second)};
    else if (echec_installation_)
        voulu = {plateforme::EtatBarreDesTaches::erreur, borne(*echec_installation_)};
    if (!barre || barre_montree_ == voulu) return;
    if (!barre_montree_ && voulu.first == plateforme::EtatBarreDesTaches::aucun) return;
    barre->montrer(voulu.first, voulu.second);
    barre_montree_ = voulu;
}

Instantane Application::instantane() const {
    return {inventaire.has_value(),
            selecteur.has_value(),
            evenements.has_value(),
            ejection.has_value(),
            chemin_image,
            liste_disques,
            texte_confirmation,
            selection,
            avancement,
            erreur,
            confirmation_ouverte,
            installee,
            arret_ouvert,
            arret_demande,
            ejection_faite};
}

void Application::lancer_inventaire() {
    inventaire =
        lancer_tache(taches, taches.inventaire, reveil, "l’inventaire des disques", erreur);
}

void Application::lancer_selecteur() {
    selecteur = lancer_tache(taches, taches.selecteur, reveil, "le sélecteur de fichiers", erreur);
}

void Application::lancer_ejection() {
    if (!cle_installee || ejection || !taches.ejection) return;
    erreur.reset();
    ejection = lancer_tache(taches,
                            std::function<ResultatEjection()>(
                                [f = taches.ejection, d = *cle_installee] { return f(d); }),
                            reveil, "l’éjection de la clé", erreur);
}

void Application::lancer_installation(const disques::Disque& disque) {
    auto [emetteur, recepteur] = creer_file_messages<Evenement>();
    confirmation_ouverte = false;
    installee = false;
    erreur.reset();
    ejection_faite.reset();
    auto annulation = std::make_shared<Annulation>();
    try {
        taches.demarrer_fil([f = taches.installation, chemin = depuis_utf8(chemin_image), disque,
                             confirmation = texte_confirmation, tx = std::move(emetteur),
                             annulation]() mutable {
            sans_exception([&] {
                f(std::move(chemin), disque, confirmation, std::move(tx), std::move(annulation));
            });
        });
    } catch (const std::system_error& e) {
        erreur = fil_impossible("l’installation", e);
        return;
    }
    evenements.emplace(std::move(recepteur));
    annulation_ = std::move(annulation);
    cle_installee = disque;
    avancement = std::pair(std::string(attente_droits), 0.0f);
    temps_restant.oublier();
}

}  // namespace velmora::interface
