// Ce que les tests des programmes lancés attendent du système, lu sans passer par le code
// testé, et un tube dont les tests voient qui tient encore le bout d'écriture.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "soutien/scenario_powershell.hpp"

namespace velmora::soutien {

// Ce que chaque PowerShell lancé doit recevoir : le dossier système pour dossier de travail
// (%SystemRoot%\system32 sous Windows, « / » sur POSIX), et PSModulePath réduit à ses modules.
struct PowershellAttendu {
    std::string dossier;
    std::string modules;
    std::string programme;  // chemin complet sous Windows ; le nom seul, cherché dans PATH
};
PowershellAttendu powershell_attendu();
// L'appel noté par le faux powershell.exe avait ce PSModulePath et ce dossier de travail, et
// aucune variable de profileur du CLR.
::testing::AssertionResult lance_depuis_le_systeme(const AppelRecu& appel);
// Sous EnvironnementPiege : les témoins, eux, sont arrivés (l'environnement reste hérité).
::testing::AssertionResult temoins_transmis(const AppelRecu& appel);

// Un nom de programme sans chemin est cherché dans PATH (POSIX), jamais sous Windows.
bool programmes_cherches_dans_path();

// Un tube dont le bout d'écriture est héritable (sans O_CLOEXEC, ou poignée héritable), comme
// en laisserait une bibliothèque ou un autre fil : aucun programme lancé ne doit le garder.
class TubeHeritable {
  public:
    TubeHeritable();
    ~TubeHeritable();
    TubeHeritable(const TubeHeritable&) = delete;
    bool ouvert() const;
    void fermer_ecriture();
    // Vrai dès que plus personne ne tient le bout d'écriture ; faux passé le délai.
    bool fin_vue_dans(std::chrono::milliseconds delai);

    struct Etat;

  private:
    std::unique_ptr<Etat> etat_;
};

}  // namespace velmora::soutien
