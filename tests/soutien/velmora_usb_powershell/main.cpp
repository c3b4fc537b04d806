// velmora-usb avec le moteur PowerShell, pour les tests en boîte noire de ce chemin hors de
// Windows (le faux powershell.exe répond). Jamais livré.
#include "main/ligne_de_commande.hpp"
#include "plateforme/console.hpp"
#include "plateforme/moteur.hpp"

int main(int argc, char** argv) {
    velmora::plateforme::choisir_moteur(velmora::plateforme::Moteur::powershell);
    return velmora::executer_ligne_de_commande(
        velmora::plateforme::arguments_programme(argc, argv));
}
