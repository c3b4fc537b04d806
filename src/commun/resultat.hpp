// Résultat d'une opération : sa valeur, ou un message en français pour l'utilisateur.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace velmora {

// Le message d'un échec, tel qu'il atteindra l'utilisateur.
// `code_systeme` : le code du système quand l'échec vient tel quel d'un appel au système (0
// sinon) ; l'appelant peut alors dire ce qu'il faut faire, un message enrobé ne le garde pas.
struct Echec {
    std::string message;
    std::uint32_t code_systeme = 0;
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
    std::uint32_t code_systeme() const { return std::get<1>(etat_).code_systeme; }
    // Pour transmettre l'échec tel quel à l'appelant.
    Echec echec() const { return std::get<1>(etat_); }

  private:
    std::variant<T, Echec> etat_;
};

template <>
class [[nodiscard]] Resultat<void> {
  public:
    Resultat() = default;
    Resultat(Echec e) : echec_(std::move(e)), en_echec_(true) {}

    bool ok() const { return !en_echec_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return echec_.message; }
    std::uint32_t code_systeme() const { return echec_.code_systeme; }
    Echec echec() const { return echec_; }

  private:
    Echec echec_;
    bool en_echec_ = false;
};

using Succes = Resultat<void>;

}  // namespace velmora
