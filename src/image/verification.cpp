#include <algorithm>
#include <string_view>

#include "image/hachage.hpp"
#include "image/image.hpp"
#include "image/lecteur_gzip.hpp"

namespace velmora::image {

namespace {

using plateforme::Fichier;

constexpr std::string_view libelle_archive = "Vérification SHA-256 de l’archive";
constexpr std::string_view libelle_image = "Lecture de l’image et de ses partitions";
// (lba_secours + 1) × 512 tient sur 64 bits jusqu'à cette valeur.
constexpr std::uint64_t lba_secours_max = 36'028'797'018'963'966;

void signaler(const Rapporteur& progression, std::string_view libelle, std::uint64_t fait,
              std::uint64_t total) {
    if (progression) progression(libelle, static_cast<float>(fait) / static_cast<float>(total));
}

std::string hexadecimal(const std::array<std::uint8_t, 32>& somme) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string texte;
    for (const auto o : somme) {
        texte += chiffres[o >> 4];
        texte += chiffres[o & 0xF];
    }
    return texte;
}

// Ouvre l'archive et contrôle sa nature et sa taille ; rend la taille.
Resultat<std::uint64_t> taille_archive(const Fichier& archive) {
    auto meta = archive.metadonnees();
    if (!meta) return meta.echec();
    if (!meta->fichier_ordinaire || meta->taille < 1 || meta->taille > taille_archive_max) {
        return echec("Choisis un fichier image Velmora compressé.");
    }
    return meta->taille;
}

// Une passe sur l'archive : lecture, empreinte sur le fil d'aide, écriture dans la copie.
Succes copier_archive(Fichier& archive, std::uint64_t taille, Fichier& copie,
                      const std::string& attendue, const Rapporteur& progression) {
    HachageEnFond hachage(taille_bloc);
    std::uint64_t total = 0;
    for (;;) {
        const auto tampon = hachage.tampon();
        auto lu = archive.lire(tampon);
        if (!lu) return lu.echec();
        if (*lu == 0) break;
        total += *lu;
        if (total > taille) return echec("Le fichier image a changé pendant sa lecture.");
        hachage.hacher(*lu);
        if (auto r = plateforme::ecrire_tout(copie, tampon.first(*lu)); !r) return r;
        signaler(progression, libelle_archive, total, taille);
    }
    // Un fichier raccourci pendant la lecture est pris ici, par l'empreinte.
    if (hexadecimal(hachage.finir()) != attendue) {
        return echec("La somme SHA-256 de l’archive est incorrecte.");
    }
    return {};
}

Resultat<std::uint64_t> taille_image(const TableGpt& table) {
    if (table.lba_secours > lba_secours_max) return echec("Taille GPT hors limites.");
    const std::uint64_t taille = (table.lba_secours + 1) * taille_secteur;
    if (taille < taille_tete || taille > taille_image_max) {
        return echec("La taille GPT de l’image est invalide.");
    }
    return taille;
}

struct Contenu {
    TableGpt table;
    std::uint64_t octets = 0;
    std::array<std::uint8_t, 32> somme{};
};

// Une passe sur l'image décompressée : tête, table, taille, empreinte, fin exacte.
Resultat<Contenu> lire_image(Fichier& copie, const Rapporteur& progression) {
    LecteurGzip lecteur(copie);
    HachageEnFond hachage(taille_bloc);
    const auto tete = hachage.tampon().first<taille_tete>();
    if (auto r = lecteur.lire_exact(tete); !r) return r.echec();
    auto table = lire_table_gpt(tete);
    if (!table) return table.echec();
    auto taille = taille_image(*table);
    if (!taille) return taille.echec();
    hachage.hacher(taille_tete);

    std::uint64_t lus = taille_tete;
    while (lus < *taille) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(taille_bloc, *taille - lus));
        const auto tampon = hachage.tampon().first(n);
        if (auto r = lecteur.lire_exact(tampon); !r) return r.echec();
        hachage.hacher(n);
        lus += n;
        signaler(progression, libelle_image, lus, *taille);
    }

    std::uint8_t suivant = 0;
    auto encore = lecteur.lire(std::span(&suivant, 1));
    if (!encore) return encore.echec();
    if (*encore != 0) return echec("La taille réelle de l’image diffère de sa table GPT.");
    return Contenu{std::move(*table), *taille, hachage.finir()};
}

}  // namespace

Resultat<ImageVerifiee> verifier_image(const ChaineSysteme& chemin, const Rapporteur& progression) {
    auto attendue = lire_somme_attendue(chemin);
    if (!attendue) return attendue.echec();

    auto archive = plateforme::ouvrir_lecture_partagee(chemin);
    if (!archive) return archive.echec();
    auto taille = taille_archive(*archive);
    if (!taille) return taille.echec();
    auto copie = plateforme::creer_copie_privee();
    if (!copie) return copie.echec();

    if (auto r = copier_archive(*archive, *taille, *copie, *attendue, progression); !r) {
        return r.echec();
    }
    if (auto r = copie->positionner(0); !r) return r.echec();
    if (progression) progression(libelle_image, 0.0f);

    auto contenu = lire_image(*copie, progression);
    if (!contenu) return contenu.echec();
    return ImageVerifiee{std::move(contenu->table), std::move(*copie), contenu->octets,
                         contenu->somme};
}

}  // namespace velmora::image
