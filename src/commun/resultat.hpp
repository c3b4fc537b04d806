// Résultat d'une opération : sa valeur, ou un message en français pour l'utilisateur.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmora {

// Le message d'un échec, tel qu'il atteindra l'utilisateur.
struct Echec {
    std::string message;
};

inline Echec echec(std::string message) {
    return Echec{std::move(message)};
}

template <class T>
class [[nodiscard]] Resultat {
  public:
    Resultat(T valeur) : etat_(std::in_place_index<0>, std::move(valeur)) {}
    Resultat(Echec e) : etat_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return etat_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& valeur() & { return std::get<0>(etat_); }
    const T& valeur() const& { return std::get<0>(etat_); }
    T&& valeur() && { return std::get<0>(std::move(etat_)); }
    T& operator*() & { return valeur(); }
    const T& operator*() const& { return valeur(); }
    T* operator->() { return &valeur(); }
    const T* operator->() const { return &valeur(); }

    const std::string& message() const { return std::get<1>(etat_).message; }
    // Pour transmettre l'échec tel quel à l'appelant.
    Echec echec() const { return std::get<1>(etat_); }

  private:
    std::variant<T, Echec> etat_;
};

template <>
class [[nodiscard]] Resultat<void> {
  public:
    Resultat() = default;
    Resultat(Echec e) : echec_(std::move(e.message)), en_echec_(true) {}

    bool ok() const { return !en_echec_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return echec_; }
    Echec echec() const { return Echec{echec_}; }

  private:
    std::string echec_;
    bool en_echec_ = false;
};

using Succes = Resultat<void>;

}  // namespace velmora
