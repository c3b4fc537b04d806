#include "main/systeme.hpp"
#include "disques/linux/ejection.hpp"
#include "disques/linux/noyau.hpp"
#include "elevation/linux/lanceur.hpp"
#include "interface/linux/selecteur.hpp"
#include "plateforme/processus.hpp"

namespace velmora {

// Le noyau pour les disques, pkexec pour les droits, zenity ou kdialog pour le sélecteur,
// udisks2 pour l'éjection.
Systeme systeme_par_defaut() {
    static disques::SourceNoyau source;
    return {source, plateforme::acces_systeme(), elevation::lanceur_linux(),
            [] { return interface::choisir_image_linux(plateforme::dossiers_systeme_linux()); },
            [](const disques::Disque& d) { return disques::ejecter_cle_linux(d); }};
}

}  // namespace velmora
