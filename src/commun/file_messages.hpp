// File de messages entre fils d'exécution : plusieurs émetteurs, un récepteur, sans borne,
// prise sans attente. Chaque bout sait quand l'autre a disparu.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmora {

namespace detail {
template <class T>
struct EtatFile {
    std::mutex verrou;
    std::deque<T> file;
    int emetteurs = 1;
    bool recepteur_present = true;
};
}  // namespace detail

template <class T>
class Recepteur;

template <class T>
class Emetteur {
  public:
    Emetteur(const Emetteur& autre) : etat_(autre.etat_) {
        if (etat_) {
            std::lock_guard g(etat_->verrou);
            ++etat_->emetteurs;
        }
    }
    Emetteur(Emetteur&&) noexcept = default;
    Emetteur& operator=(Emetteur autre) noexcept {
        std::swap(etat_, autre.etat_);
        return *this;
    }
    ~Emetteur() {
        if (etat_) {
            std::lock_guard g(etat_->verrou);
            --etat_->emetteurs;
        }
    }

    // Faux quand le récepteur a disparu : la valeur est alors perdue.
    bool envoyer(T valeur) {
        std::lock_guard g(etat_->verrou);
        if (!etat_->recepteur_present) return false;
        etat_->file.push_back(std::move(valeur));
        return true;
    }

  private:
    explicit Emetteur(std::shared_ptr<detail::EtatFile<T>> etat) : etat_(std::move(etat)) {}
    std::shared_ptr<detail::EtatFile<T>> etat_;
    template <class U>
    friend std::pair<Emetteur<U>, Recepteur<U>> creer_file_messages();
};

// Ce que donne une prise sans attente.
enum class EtatPrise { valeur, vide, ferme };

template <class T>
class Recepteur {
  public:
    Recepteur(Recepteur&&) noexcept = default;
    Recepteur& operator=(Recepteur autre) noexcept {
        std::swap(etat_, autre.etat_);
        return *this;
    }
    Recepteur(const Recepteur&) = delete;
    ~Recepteur() {
        if (etat_) {
            std::lock_guard g(etat_->verrou);
            etat_->recepteur_present = false;
            etat_->file.clear();
        }
    }

    // Prend une valeur sans attendre ; `ferme` quand la file est vide et qu'aucun
    // émetteur ne reste.
    EtatPrise prendre(std::optional<T>& sortie) {
        std::lock_guard g(etat_->verrou);
        if (!etat_->file.empty()) {
            sortie.emplace(std::move(etat_->file.front()));
            etat_->file.pop_front();
            return EtatPrise::valeur;
        }
        return etat_->emetteurs == 0 ? EtatPrise::ferme : EtatPrise::vide;
    }

  private:
    explicit Recepteur(std::shared_ptr<detail::EtatFile<T>> etat) : etat_(std::move(etat)) {}
    std::shared_ptr<detail::EtatFile<T>> etat_;
    template <class U>
    friend std::pair<Emetteur<U>, Recepteur<U>> creer_file_messages();
};

template <class T>
std::pair<Emetteur<T>, Recepteur<T>> creer_file_messages() {
    auto etat = std::make_shared<detail::EtatFile<T>>();
    return {Emetteur<T>(etat), Recepteur<T>(etat)};
}

}  // namespace velmora
