// Banc d'essai de la fenêtre sans fenêtre : un contexte ImGui sans moteur, des images
// pilotées par une souris et un clavier simulés, et des tâches factices.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "interface/application.hpp"

namespace velmora::interface::essai {

// File bloquante : la tâche factice attend que le test lui donne sa réponse.
// Une réponse vide fait lever une exception à la tâche (fin anormale de son fil).
template <class T>
class Guichet {
  public:
    void fournir(std::optional<T> v) {
        std::lock_guard g(m_);
        file_.push_back(std::move(v));
        cv_.notify_all();
    }
    T attendre() {
        std::unique_lock g(m_);
        cv_.wait(g, [&] { return ferme_ || !file_.empty(); });
        if (file_.empty()) throw std::runtime_error("guichet fermé");
        auto v = std::move(file_.front());
        file_.pop_front();
        if (!v) throw std::runtime_error("fin anormale");
        return std::move(*v);
    }
    void fermer() {
        std::lock_guard g(m_);
        ferme_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::optional<T>> file_;
    bool ferme_ = false;
};

// Compte les demandes de nouvelle image venues des tâches.
class Reveils {
  public:
    void noter();
    // Vrai si au moins `n` réveils sont arrivés avant la limite.
    bool attendre(int n, std::chrono::seconds limite = std::chrono::seconds(10));

  private:
    std::mutex m_;
    std::condition_variable cv_;
    int nombre_ = 0;
};

// Ce que reçoit la tâche d'installation factice : ses arguments et son canal.
struct Installation {
    ChaineSysteme chemin;
    disques::Disque disque;
    std::string confirmation;
    std::optional<Emetteur<installateur::Evenement>> evenements;
    PartAnnulation annulation;
};

struct Faux {
    std::shared_ptr<Guichet<ResultatInventaire>> inventaire =
        std::make_shared<Guichet<ResultatInventaire>>();
    std::shared_ptr<Guichet<ResultatSelecteur>> selecteur =
        std::make_shared<Guichet<ResultatSelecteur>>();
    std::shared_ptr<Reveils> reveils = std::make_shared<Reveils>();
    // Rempli par la tâche d'installation factice, qui rend aussitôt la main.
    std::shared_ptr<std::mutex> verrou = std::make_shared<std::mutex>();
    std::shared_ptr<std::condition_variable> signal = std::make_shared<std::condition_variable>();
    std::shared_ptr<std::optional<Installation>> installation =
        std::make_shared<std::optional<Installation>>();

    Taches taches();
    std::shared_ptr<Reveil> reveil();
    // Attend que la tâche d'installation ait été lancée et prend ce qu'elle a reçu.
    Installation prendre_installation();
    void fermer();
};

disques::Disque disque(std::string identifiant, std::string modele, std::uint64_t octets,
                       std::uint32_t secteur = 512);

// Un contexte ImGui de 700 × 610 points sans moteur de rendu.
class Banc {
  public:
    Banc();
    ~Banc();
    Banc(const Banc&) = delete;

    // Une image ; le cadre rendu porte les sorties (fermeture annulée, prochaine image).
    Cadre image(Application& app, Cadre cadre = {});
    // Autant d'images que nécessaire pour que la condition tienne (limite : 10 s).
    bool jusqua(Application& app, const std::function<bool()>& condition);

    // Survol, appui, relâchement au centre de l'élément de l'image précédente.
    void cliquer(Application& app, std::string_view libelle);
    // De même pour un champ de texte, désigné par son indication ou son identifiant.
    void cliquer_champ(Application& app, std::string_view libelle);
    void taper(Application& app, std::string_view texte);
    void touche(Application& app, ImGuiKey touche);

    const Enregistreur& vu() const { return dernier_; }
    const Element& element(std::string_view libelle) const;

  private:
    void cliquer_en(Application& app, Element e);  // une copie : image() remplace l'enregistrement
    ImGuiContext* contexte_;
    Enregistreur dernier_;
};

}  // namespace velmora::interface::essai
