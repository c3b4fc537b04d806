#include "main/ligne_de_commande.hpp"
#include "main/systeme.hpp"
#include "plateforme/console.hpp"

int main(int argc, char** argv) {
    velmora::plateforme::restreindre_chargement_dll();
    return velmora::executer_ligne_de_commande(velmora::plateforme::arguments_programme(argc, argv),
                                               velmora::systeme_par_defaut());
}
