// Ce qu'on ne doit jamais ouvrir ou lire comme un fichier : un tube nommé que personne n'écrit,
// et, pour les tests root de Linux, ce que voit un autre utilisateur.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commun/texte.hpp"

namespace velmora::soutien {

// Linux : une FIFO `dossier/nom`, dont l'ouverture en lecture attend un écrivain. Windows : le
// tube \\.\pipe\…-`nom`, dont le serveur n'écrit jamais : le lire attend sans fin.
class TubeSansEcrivain {
  public:
    TubeSansEcrivain(const std::filesystem::path& dossier, const std::string& nom);
    ~TubeSansEcrivain();
    TubeSansEcrivain(const TubeSansEcrivain&) = delete;
    bool cree() const;
    const ChaineSysteme& chemin() const { return chemin_; }
    // Vrai pour une FIFO, à côté des fichiers ordinaires du dossier.
    bool dans_le_dossier() const;
    // Libère un lecteur qui attendrait (un écrivain s'ouvre, ou le serveur ferme).
    void debloquer();

    struct Etat;

  private:
    ChaineSysteme chemin_;
    std::unique_ptr<Etat> etat_;
};

// `f` sur un fil, au plus `delai` ; passé le délai, `debloquer` puis rien.
template <class R>
std::optional<R> sous_delai(std::function<R()> f, std::chrono::milliseconds delai,
                            const std::function<void()>& debloquer) {
    auto futur = std::async(std::launch::async, std::move(f));
    if (futur.wait_for(delai) == std::future_status::ready) return futur.get();
    debloquer();
    futur.wait();
    return std::nullopt;
}

// Un périphérique de caractères qu'on ouvre sans danger : /dev/null, NUL.
ChaineSysteme peripherique_caracteres();
// Un lien symbolique vers un fichier ordinaire est suivi (Linux) ; sous Windows il ne l'est pas.
bool liens_vers_fichier_suivis();

// Tests root de Linux : le texte que rend `f` dans un enfant devenu nobody (65534, sans groupe
// supplémentaire) ; rien hors de Linux ou sans les droits root.
std::optional<std::string> comme_nobody(const std::function<std::string()>& f);

// Tests root de Linux : le fil appelant a le groupe supplémentaire root (0), comme root sous
// pkexec, le temps de l'objet ; sans effet ailleurs.
class GroupeRootSupplementaire {
  public:
    GroupeRootSupplementaire();
    ~GroupeRootSupplementaire();
    GroupeRootSupplementaire(const GroupeRootSupplementaire&) = delete;
    bool actif() const { return actif_; }

  private:
    bool actif_ = false;
};

}  // namespace velmora::soutien
