// Lecture directe d'un descripteur (O_DIRECT) : les octets viennent du support, pas du
// cache de pages. Pour les fichiers ordinaires ouverts par Fichier.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

namespace velmora::plateforme::noyau {

// Active ou retire O_DIRECT sur `fd` ; rend vrai quand il est actif après l'appel. Un
// système de fichiers qui ne le permet pas (tmpfs) le refuse : faux, rien ne change.
bool changer_lecture_directe(int fd, bool activer);

// read() repris après EINTR. En lecture directe (`directe` vrai), une lecture refusée pour
// son alignement (EINVAL : tampon, taille ou position hors des secteurs du support) est
// refaite par le cache, O_DIRECT retiré et `directe` mis à faux.
ssize_t lire_descripteur(int fd, std::span<std::uint8_t> tampon, bool& directe);

}  // namespace velmora::plateforme::noyau
