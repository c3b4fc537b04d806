// L'identité de fichiers de l'utilisateur qui a demandé l'installation par pkexec, prise par le
// seul fil appelant le temps d'ouvrir ses fichiers.
#pragma once

#include <sys/types.h>

#include <optional>

#include <vector>
#include "commun/resultat.hpp"

namespace velmora::plateforme::noyau {

struct IdentiteDemandeur {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groupes;
};

// Rien hors de pkexec (PKEXEC_UID absent) ou pour un processus qui n'est pas root ; un message
// quand PKEXEC_UID ne désigne aucun utilisateur connu.
Resultat<std::optional<IdentiteDemandeur>> identite_demandeur();

// Tant qu'il vit, le fil appelant accède aux fichiers avec cette identité (fsuid, fsgid et
// groupes, ceux du fil seulement) ; root retrouve les siens à la destruction.
class IdentiteEmpruntee {
  public:
    static Resultat<IdentiteEmpruntee> prendre(const IdentiteDemandeur& identite);
    IdentiteEmpruntee(IdentiteEmpruntee&& autre) noexcept;
    IdentiteEmpruntee(const IdentiteEmpruntee&) = delete;
    IdentiteEmpruntee& operator=(const IdentiteEmpruntee&) = delete;
    IdentiteEmpruntee& operator=(IdentiteEmpruntee&&) = delete;
    ~IdentiteEmpruntee();

  private:
    IdentiteEmpruntee() = default;
    bool active_ = false;
    uid_t fsuid_ = 0;
    gid_t fsgid_ = 0;
    std::vector<gid_t> groupes_;
};

}  // namespace velmora::plateforme::noyau
