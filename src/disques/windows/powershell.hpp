// Les disques vus par PowerShell : Get-Disk pour l'inventaire, Get-Partition pour les volumes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "disques/disques.hpp"
#include "disques/windows/enregistrements.hpp"

namespace velmora::disques {

// Un service Storage bloqué ne doit figer ni la fenêtre ni l'installateur.
inline constexpr std::chrono::seconds delai_inventaire{120};

// Ce que les tests changent à l'inventaire : un délai plus court, un programme absent.
struct ReglagesInventaire {
    std::chrono::milliseconds delai = delai_inventaire;
    std::optional<ChaineSysteme> programme;  // powershell.exe du système quand vide
};
// Les disques USB éligibles, dans l'ordre de la requête ; vide n'est pas un échec.
Resultat<std::vector<Disque>> lister_disques(const ReglagesInventaire& reglages = {});

// Les lignes retenues (chemin non vide, taille non nulle), dans leur ordre, en disques.
std::vector<Disque> retenir_disques(const std::vector<Entree>& entrees);

// Le numéro de « PhysicalDriveN » : des chiffres, un « + » permis devant, sur 32 bits.
std::optional<std::uint32_t> lire_numero_disque(std::string_view identifiant);
// « \\?\Volume{…36 signes…}\ » ou « \\.\X: ».
bool est_chemin_volume(std::string_view chemin);

// Disques de Get-Disk, volumes de Get-Partition, disque brut \\.\PhysicalDriveN.
class SourcePowershell final : public SourceDisques {
  public:
    explicit SourcePowershell(ReglagesInventaire reglages = {}) : reglages_(std::move(reglages)) {}
    Resultat<std::vector<Disque>> lister() override;
    Resultat<ChaineSysteme> chemin_disque(const Disque& disque) override;
    Resultat<std::vector<std::string>> volumes(const Disque& disque) override;
    Resultat<ChaineSysteme> chemin_volume(std::string_view volume) override;
    // Un volume ou le disque brut tenu par un autre programme : le conseil suit.
    Echec refus_ouverture_volume(std::string_view volume, Echec refus) override;
    Echec refus_disque(const Disque& disque, Echec refus) override;

  private:
    ReglagesInventaire reglages_;
};

}  // namespace velmora::disques
