// Un petit-enfant qui garde la sortie et l'erreur standard de la sonde ouvertes.
#pragma once

namespace sonde {

// Le petit-enfant dort `millisecondes` puis se termine ; la sonde, elle, n'attend pas.
bool lancer_petit_enfant(long long millisecondes);

}  // namespace sonde
