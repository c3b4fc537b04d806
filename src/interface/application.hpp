// L'état de la fenêtre, sa mise à jour à chaque image et ses trois tâches de fond.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commun/annulation.hpp"
#include "commun/file_messages.hpp"
#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/disque.hpp"
#include "installateur/demande.hpp"
#include "interface/dessin.hpp"
#include "interface/temps_restant.hpp"
#include "plateforme/branchements.hpp"
#include "plateforme/bureau.hpp"

namespace velmora::interface {

using ResultatInventaire = Resultat<std::vector<disques::Disque>>;
using ResultatSelecteur = Resultat<std::optional<std::string>>;
using ResultatEjection = Resultat<std::string>;  // le texte à montrer une fois la clé éjectée

// Les opérations lentes que lancent les tâches ; les tests y mettent des faux.
struct Taches {
    std::function<ResultatInventaire()> inventaire;
    std::function<ResultatSelecteur()> selecteur;
    // L'annulation levée par la fenêtre arrête l'installation et en fait le refus final.
    std::function<void(ChaineSysteme, disques::Disque, std::string,
                       Emetteur<installateur::Evenement>, PartAnnulation)>
        installation;
    std::function<ResultatEjection(disques::Disque)> ejection;
    // Appelle `signaler`, depuis n'importe quel fil, quand un disque arrive ou part ; vide ou
    // nul : la liste ne change qu'avec « Actualiser ».
    std::function<std::unique_ptr<plateforme::SurveillanceDisques>(std::function<void()>)>
        surveillance;
    // Démarre un fil détaché ; lève std::system_error quand le système refuse.
    std::function<void(std::function<void()>)> demarrer_fil = [](std::function<void()> corps) {
        std::thread(std::move(corps)).detach();
    };
};
// Les opérations réelles, faites par les parties du système (interface.hpp).
struct PartiesSysteme;
Taches taches_systeme(const PartiesSysteme& parties);

// Demande d'une nouvelle image, sûre depuis n'importe quel fil. Quand la fenêtre est
// fermée, les tâches encore en vol ne réveillent plus rien.
class Reveil {
  public:
    explicit Reveil(std::function<void()> action) : action_(std::move(action)) {}
    void reveiller();
    void eteindre();

  private:
    std::mutex verrou_;
    std::function<void()> action_;
};

// Ce que la coquille de la fenêtre donne à une image, et ce qu'elle en reçoit.
struct Cadre {
    bool fermeture_demandee = false;
    std::vector<std::optional<ChaineSysteme>> fichiers_deposes;  // vide : pas de chemin
    // En sortie : fermeture annulée, et délai avant la prochaine image s'il en faut une.
    bool fermeture_annulee = false;
    bool fermer = false;  // la fenêtre se ferme d'elle-même (fermeture confirmée, arrêt fini)
    std::optional<std::chrono::milliseconds> prochaine_image;
    void image_dans(std::chrono::milliseconds delai) {
        if (!prochaine_image || delai < *prochaine_image) prochaine_image = delai;
    }
};

// Ce que l'écran montre de l'état : deux instantanés égaux donnent la même image.
struct Instantane {
    bool inventaire = false, selecteur = false, evenements = false, ejection = false;
    std::string chemin_image;
    std::vector<disques::Disque> liste_disques;
    std::string texte_confirmation;
    std::optional<disques::Disque> selection;
    std::optional<std::pair<std::string, float>> avancement;
    std::optional<std::string> erreur;
    bool confirmation_ouverte = false, installee = false;
    bool arret_ouvert = false, arret_demande = false;
    std::optional<std::string> ejection_faite;
    bool operator==(const Instantane&) const = default;
};

inline constexpr std::string_view attente_droits = "En attente des droits administrateur";

struct Application {
    std::optional<Recepteur<ResultatInventaire>> inventaire;
    std::optional<Recepteur<ResultatSelecteur>> selecteur;
    std::optional<Recepteur<installateur::Evenement>> evenements;
    std::string chemin_image;
    std::vector<disques::Disque> liste_disques;
    std::string texte_confirmation;
    std::optional<disques::Disque> selection;
    std::optional<std::pair<std::string, float>> avancement;
    std::optional<std::string> erreur;
    bool confirmation_ouverte = false;
    bool installee = false;
    // « Arrêter l'installation ? » ouvert, et arrêt demandé à la tâche.
    bool arret_ouvert = false;
    bool arret_demande = false;
    std::optional<Recepteur<ResultatEjection>> ejection;
    std::optional<std::string> ejection_faite;  // le texte de l'éjection réussie
    std::optional<disques::Disque> cle_installee;

    Taches taches;
    std::shared_ptr<Reveil> reveil;
    Dessin dessin;
    TempsRestant temps_restant;
    // Le bouton de la fenêtre dans la barre des tâches ; nul : rien à montrer.
    std::unique_ptr<plateforme::BarreDesTaches> barre;
    std::function<Instant()> horloge = [] { return std::chrono::steady_clock::now(); };

    // Création : thème déjà appliqué par la coquille ; l'inventaire part tout de suite.
    Application(Taches t, std::shared_ptr<Reveil> r, std::string chemin_initial);
    Application(const Application&) = delete;

    bool installation_en_cours() const { return evenements.has_value(); }
    Instantane instantane() const;

    void mettre_a_jour(Cadre& cadre);
    void lancer_inventaire();
    void lancer_selecteur();
    void lancer_installation(const disques::Disque& disque);
    void lancer_ejection();
    // « Annuler » près de la barre : tout de suite tant que la clé n'est pas touchée, sinon
    // après confirmation.
    void demander_arret();
    void arreter_installation();
    bool ecriture_commencee() const;
    ~Application();

    // Un disque arrivé ou parti relance l'inventaire une fois la rafale passée.
    static constexpr std::chrono::milliseconds delai_rebond{700};

  private:
    void prendre_inventaire();
    void prendre_selecteur();
    void prendre_evenements();
    void prendre_depot(Cadre& cadre);
    void prendre_ejection();
    void suivre_branchements(Cadre& cadre);
    void suivre_fermeture(Cadre& cadre, bool fin_installation);
    PartAnnulation annulation_;
    bool fermer_apres_arret_ = false, fermeture_en_attente_ = false;
    std::shared_ptr<std::atomic<bool>> branchement_vu_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<Instant> dernier_branchement_;
    std::unique_ptr<plateforme::SurveillanceDisques> surveillance_;
    void effacer_selection();
    void suivre_barre_des_taches();
    using EtatBarre = std::pair<plateforme::EtatBarreDesTaches, float>;
    std::optional<EtatBarre> barre_montree_;
    std::optional<float> echec_installation_;  // la fraction atteinte quand elle a échoué
    bool champ_a_focaliser_ = false;           // dialogue ouvert au clavier
    // Panneaux et dialogue.
    void dessiner_panneau(Cadre& cadre);
    void dessiner_formulaire(Cadre& cadre);
    void dessiner_liste(Cadre& cadre);
    void dessiner_lignes_du_bas();
    void dessiner_confirmation(const disques::Disque& disque);
    void dessiner_arret();
    void dessiner_avancement();
    void dessiner_ejection();
};

// Thème sombre, couleurs, espacements ; à appliquer une fois.
void appliquer_theme(ImGuiStyle& style);
inline const ImVec4 couleur_panneau = rvb(18, 24, 18);

// Chemin initial de l'image, s'il y a un fichier ; sinon vide.
std::string chemin_par_defaut(const std::optional<ChaineSysteme>& executable);
std::string chemin_par_defaut();

// Octets en gigaoctets décimaux, une décimale, virgule : "16,0 Go".
std::string taille_lisible(std::uint64_t octets);
// "{modele} · {identifiant} · {taille}".
std::string texte_disque(const disques::Disque& disque);
// Le même texte dans `largeur` : seul le modèle est raccourci, par « … » ; l'identifiant et
// la capacité restent entiers, quitte à déborder.
std::string texte_disque_ajuste(const disques::Disque& disque, float largeur,
                                const std::function<float(const std::string&)>& mesure);

}  // namespace velmora::interface
