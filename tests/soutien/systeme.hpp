// Environnement et programmes lancés, pour les tests de bout en bout.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "soutien/dossier_temporaire.hpp"

namespace velmora::soutien {

// Change une variable d'environnement du processus ; vide : la retire.
void definir_variable(const std::string& nom, const std::optional<std::string>& valeur);
std::optional<std::string> lire_variable(const std::string& nom);

// Le dossier temporaire du système (TMPDIR, TMP, TEMP) pointe sur un dossier neuf le temps
// de l'objet : les tests y voient tout fichier laissé derrière.
class TemporaireDetourne {
  public:
    TemporaireDetourne();
    ~TemporaireDetourne();
    TemporaireDetourne(const TemporaireDetourne&) = delete;
    const std::filesystem::path& chemin() const { return dossier_.chemin(); }
    std::vector<std::string> fichiers() const;  // noms des fichiers présents

  private:
    DossierTemporaire dossier_;
    std::vector<std::pair<std::string, std::optional<std::string>>> anciennes_;
};

struct SortieCommande {
    int code = -1;
    std::string sortie;
    std::string erreur;
};

// Lance `programme` avec `arguments` (octets bruts), attend et capture ses deux sorties, par
// le lanceur du produit. Un lancement impossible rend le code -1 et le message du système
// sur l'erreur.
SortieCommande lancer(const std::filesystem::path& programme,
                      const std::vector<std::string>& arguments);

}  // namespace velmora::soutien
