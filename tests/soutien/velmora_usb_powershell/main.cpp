// velmora-usb fait des parties PowerShell (disques, droits, sélecteur) et de l'accès aux
// disques du système où il tourne : le chemin de Windows mené en boîte noire hors de Windows,
// contre le faux powershell.exe. Jamais livré.
#include "disques/windows/ejection.hpp"
#include "disques/windows/powershell.hpp"
#include "elevation/windows/powershell.hpp"
#include "interface/windows/selecteur.hpp"
#include "main/ligne_de_commande.hpp"
#include "main/systeme.hpp"
#include "plateforme/console.hpp"
#include "plateforme/volumes.hpp"

int main(int argc, char** argv) {
    using namespace velmora;
    disques::SourcePowershell source;
    const Systeme systeme{source, plateforme::acces_systeme(), elevation::lancer_par_powershell,
                          interface::choisir_image_powershell,
                          [](const disques::Disque& d) { return disques::ejecter_cle_windows(d); }};
    return executer_ligne_de_commande(plateforme::arguments_programme(argc, argv), systeme);
}
