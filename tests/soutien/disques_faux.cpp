#include "soutien/disques_faux.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"
#include "soutien/archives.hpp"

namespace velmora::soutien {

DisqueMemoire::DisqueMemoire(std::uint64_t taille, std::optional<std::uint64_t> capacite_reelle)
    : taille_(taille), octets_(capacite_reelle.value_or(taille)) {}

Succes DisqueMemoire::positionner(std::uint64_t position) {
    position_ = position;
    return {};
}

Resultat<std::size_t> DisqueMemoire::lire(std::span<std::uint8_t> tampon) {
    if (position_ >= taille_) return std::size_t{0};
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(tampon.size(), taille_ - position_));
    const auto lu = contenu(position_, n);
    std::copy(lu.begin(), lu.end(), tampon.begin());
    position_ += n;
    return n;
}

Resultat<std::size_t> DisqueMemoire::ecrire(std::span<const std::uint8_t> donnees) {
    if (position_ >= taille_) return std::size_t{0};
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(donnees.size(), taille_ - position_));
    for (std::size_t i = 0; i < n; ++i) octets_[(position_ + i) % octets_.size()] = donnees[i];
    position_ += n;
    return n;
}

std::vector<std::uint8_t> DisqueMemoire::contenu(std::uint64_t debut, std::size_t n) const {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = octets_[(debut + i) % octets_.size()];
    return v;
}

DisqueFautif::DisqueFautif(plateforme::Peripherique& dessous, Pannes pannes)
    : dessous_(dessous), pannes_(pannes) {}

Succes DisqueFautif::positionner(std::uint64_t position) {
    const std::size_t rang = positionnements_++;
    if (pannes_.code_positionner && rang == pannes_.positionnement_en_echec) {
        return echec(plateforme::texte_erreur_systeme(*pannes_.code_positionner));
    }
    if (auto r = dessous_.positionner(position); !r) return r;
    position_ = position;
    return {};
}

Resultat<std::size_t> DisqueFautif::lire(std::span<std::uint8_t> tampon) {
    if (retrait_prevu() && pannes_.retrait_en_lecture_a &&
        position_ + tampon.size() > *pannes_.retrait_en_lecture_a) {
        retire_ = true;
    }
    if (retire_ && pannes_.retrait_muet) return std::size_t{0};
    if (retire_) return echec(plateforme::texte_erreur_systeme(*pannes_.code_retrait));
    if (pannes_.code_lire && position_ + tampon.size() > pannes_.lire_a) {
        return echec(plateforme::texte_erreur_systeme(*pannes_.code_lire));
    }
    auto n = dessous_.lire(tampon);
    if (n) position_ += *n;
    return n;
}

Resultat<std::size_t> DisqueFautif::ecrire(std::span<const std::uint8_t> donnees) {
    journal_.push_back(
        {position_, donnees.size(),
         std::all_of(donnees.begin(), donnees.end(), [](auto o) { return o == 0; })});
    if (retrait_prevu() && pannes_.retrait_a && ecritures_++ >= *pannes_.retrait_a) retire_ = true;
    if (retire_ && pannes_.retrait_muet) return std::size_t{0};
    if (retire_) return echec(plateforme::texte_erreur_systeme(*pannes_.code_retrait));
    if (pannes_.code_ecrire && position_ == pannes_.ecrire_a &&
        passages_++ == pannes_.passage_ecrire) {
        return echec(plateforme::texte_erreur_systeme(*pannes_.code_ecrire));
    }
    if (pannes_.plein_a) {
        if (position_ >= *pannes_.plein_a) return std::size_t{0};
        const auto reste = *pannes_.plein_a - position_;
        if (donnees.size() > reste) donnees = donnees.first(static_cast<std::size_t>(reste));
    }
    auto n = dessous_.ecrire(donnees);
    if (n) {
        position_ += *n;
        ecrits_ += *n;
        fin_ecrite_ = std::max(fin_ecrite_, position_);
    }
    return n;
}

Succes DisqueFautif::vider() {
    ++vidages_;
    journal_.push_back({0, 0, false, true});
    if (retire_ && pannes_.retrait_muet) return {};
    if (retire_) return echec(plateforme::texte_erreur_systeme(*pannes_.code_retrait));
    if (pannes_.code_vider) return echec(plateforme::texte_erreur_systeme(*pannes_.code_vider));
    return dessous_.vider();
}

Succes DisqueWindows::positionner(std::uint64_t position) {
    position_ = position;
    return dessous_.positionner(position);
}

Resultat<std::size_t> DisqueWindows::lire(std::span<std::uint8_t> tampon) {
    auto n = dessous_.lire(tampon);
    if (n) position_ += *n;
    return n;
}

Resultat<std::size_t> DisqueWindows::ecrire(std::span<const std::uint8_t> donnees) {
    const std::uint64_t debut = position_, fin = position_ + donnees.size();
    for (const auto& [p_debut, p_fin] : partitions_) {
        if (debut < p_fin && p_debut < fin) return echec(plateforme::texte_erreur_systeme(5));
    }
    auto n = dessous_.ecrire(donnees);
    if (!n) return n;
    position_ += *n;
    if (debut < 512 && partitions_.empty()) lire_table();
    return n;
}

// Les partitions de la table du secteur 0, quand elle est valable ; rien sinon.
void DisqueWindows::lire_table() {
    const auto mbr = dessous_.contenu(0, 512);
    const auto entete = dessous_.contenu(512, 512);
    if (mbr[510] != 0x55 || mbr[511] != 0xAA || mbr[450] != 0xEE) return;
    if (std::string(entete.begin(), entete.begin() + 8) != "EFI PART") return;
    auto u = [](const std::vector<std::uint8_t>& v, std::size_t p, int n) {
        std::uint64_t x = 0;
        for (int i = n - 1; i >= 0; --i) x = (x << 8) | v[p + static_cast<std::size_t>(i)];
        return x;
    };
    const auto nombre = u(entete, 80, 4), taille = u(entete, 84, 4);
    const auto entrees =
        dessous_.contenu(u(entete, 72, 8) * 512, static_cast<std::size_t>(nombre * taille));
    for (std::uint64_t i = 0; i < nombre; ++i) {
        const auto e = static_cast<std::size_t>(i * taille);
        if (std::all_of(entrees.begin() + static_cast<std::ptrdiff_t>(e),
                        entrees.begin() + static_cast<std::ptrdiff_t>(e + 16),
                        [](auto o) { return o == 0; })) {
            continue;
        }
        partitions_.emplace_back(u(entrees, e + 32, 8) * 512, (u(entrees, e + 40, 8) + 1) * 512);
    }
}

plateforme::Fichier creer_disque_fichier(const std::filesystem::path& chemin,
                                         std::uint64_t taille) {
    { std::ofstream(chemin, std::ios::binary | std::ios::trunc); }
    auto f = plateforme::ouvrir_lecture_ecriture(chaine_systeme(chemin));
    if (!f) throw std::runtime_error(f.message());
    // Un octet au bout : le fichier est creux (resize_file de MinGW refuse les Tio).
    if (taille > 0) {
        const std::uint8_t zero = 0;
        if (!f->positionner(taille - 1) || !plateforme::ecrire_tout(*f, std::span(&zero, 1))) {
            throw std::runtime_error("disque fichier de " + std::to_string(taille) + " octets");
        }
    }
    return std::move(*f);
}

}  // namespace velmora::soutien
