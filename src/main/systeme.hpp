// Les parties du programme qui diffèrent d'un système à l'autre, réunies une fois pour toutes :
// `systeme_par_defaut` est défini dans windows/ et dans linux/, CMake en compile un.
#pragma once

#include "disques/disques.hpp"
#include "disques/ejection.hpp"
#include "elevation/elevation.hpp"
#include "interface/interface.hpp"
#include "plateforme/volumes.hpp"

namespace velmora {

struct Systeme {
    disques::SourceDisques& source;
    plateforme::AccesPeripheriques& acces;
    elevation::Lanceur lanceur;
    interface::Selecteur selecteur;
    disques::Ejection ejection;
};

Systeme systeme_par_defaut();

}  // namespace velmora
