// Le sélecteur de fichiers du bureau Linux : zenity, sinon kdialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"

namespace velmora::interface {

// Le premier des deux trouvé dans `dossiers` (jamais par PATH) ; rien si l'utilisateur annule ;
// un message si aucun n'est là ou ne peut être lancé.
Resultat<std::optional<std::string>> choisir_image_linux(
    const std::vector<ChaineSysteme>& dossiers);

inline constexpr std::string_view filtre_image = "Image Velmora (*.img.gz)";
inline constexpr std::string_view cause_sans_selecteur = "ni zenity ni kdialog n’est installé";

}  // namespace velmora::interface
