#include "plateforme/linux/identite_demandeur.hpp"
#include "plateforme/erreurs.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace velmora::plateforme::noyau {

namespace {

constexpr const char* message_inconnu =
    "L’utilisateur qui a demandé l’installation est inconnu du système (PKEXEC_UID).";

std::optional<uid_t> lire_uid(const char* texte) {
    if (texte == nullptr || *texte == '\0') return std::nullopt;
    unsigned long long valeur = 0;
    for (const char* c = texte; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        valeur = valeur * 10 + static_cast<unsigned>(*c - '0');
        if (valeur >= static_cast<uid_t>(-1)) return std::nullopt;
    }
    return static_cast<uid_t>(valeur);
}

// L'appel système direct : la fonction de la glibc changerait les groupes de tous les fils.
bool changer_groupes(const std::vector<gid_t>& groupes) {
    return ::syscall(SYS_setgroups, groupes.size(), groupes.data()) == 0;
}

// setfsuid ne dit pas s'il a réussi : l'identité est relue ensuite (-1 ne change rien).
bool changer_fsuid(uid_t uid) {
    ::setfsuid(uid);
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == uid;
}
bool changer_fsgid(gid_t gid) {
    ::setfsgid(gid);
    return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == gid;
}

}  // namespace

Resultat<std::optional<IdentiteDemandeur>> identite_demandeur() {
    if (::geteuid() != 0) return std::optional<IdentiteDemandeur>{};
    const char* texte = std::getenv("PKEXEC_UID");
    if (texte == nullptr) return std::optional<IdentiteDemandeur>{};
    const auto uid = lire_uid(texte);
    if (!uid) return echec(message_inconnu);
    std::vector<char> tampon(16384);
    passwd entree{};
    passwd* trouve = nullptr;
    while (::getpwuid_r(*uid, &entree, tampon.data(), tampon.size(), &trouve) == ERANGE) {
        tampon.resize(tampon.size() * 2);
    }
    if (trouve == nullptr) return echec(message_inconnu);
    IdentiteDemandeur identite{*uid, entree.pw_gid, {}};
    // Ses groupes supplémentaires, pas ceux de root : un fichier du groupe root reste fermé.
    int n = 64;
    std::vector<gid_t> groupes(static_cast<std::size_t>(n));
    while (::getgrouplist(entree.pw_name, entree.pw_gid, groupes.data(), &n) < 0) {
        groupes.resize(static_cast<std::size_t>(n) + 64);
        n = static_cast<int>(groupes.size());
    }
    groupes.resize(static_cast<std::size_t>(n));
    identite.groupes = std::move(groupes);
    return std::optional<IdentiteDemandeur>(std::move(identite));
}

Resultat<IdentiteEmpruntee> IdentiteEmpruntee::prendre(const IdentiteDemandeur& identite) {
    IdentiteEmpruntee e;
    const int n = ::getgroups(0, nullptr);
    if (n < 0) return echec(texte_derniere_erreur());
    e.groupes_.resize(static_cast<std::size_t>(n));
    if (::getgroups(n, e.groupes_.data()) < 0) return echec(texte_derniere_erreur());
    e.fsuid_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    e.fsgid_ = static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
    e.active_ = true;
    // Groupes et groupe d'abord : une fois le fsuid changé, root n'a plus ses droits sur les
    // fichiers.
    if (!changer_groupes(identite.groupes)) return echec(texte_derniere_erreur());
    if (!changer_fsgid(identite.gid) || !changer_fsuid(identite.uid)) {
        return echec(
            "L’identité de l’utilisateur qui a demandé l’installation n’a pas pu être "
            "prise.");
    }
    return e;
}

IdentiteEmpruntee::IdentiteEmpruntee(IdentiteEmpruntee&& autre) noexcept
    : active_(autre.active_),
      fsuid_(autre.fsuid_),
      fsgid_(autre.fsgid_),
      groupes_(std::move(autre.groupes_)) {
    autre.active_ = false;
}

IdentiteEmpruntee::~IdentiteEmpruntee() {
    if (!active_) return;
    // Le fsuid de root d'abord : il rend les droits qu'il faut pour le reste.
    (void)changer_fsuid(fsuid_);
    (void)changer_fsgid(fsgid_);
    (void)changer_groupes(groupes_);
}

}  // namespace velmora::plateforme::noyau
