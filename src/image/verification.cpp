#include <algorithm>
#include <string_view>

#include "image/hachage.hpp"
#include "image/image.hpp"
#include "image/lecteur_gzip.hpp"
#include "image/passe_archive.hpp"
#include "image/verification.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

namespace {

using plateforme::Fichier;

constexpr std::string_view libelle_image = "Lecture de l’image et de ses partitions";
constexpr std::string_view choisis_une_image = "Choisis un fichier image Velmora compressé.";
// (lba_secours + 1) × 512 tient sur 64 bits jusqu'à cette valeur.
constexpr std::uint64_t lba_secours_max = 36'028'797'018'963'966;
// Le décompresseur prend l'archive par 256 Kio dans le bloc courant : peu d'appels.
constexpr std::size_t tampon_decompression = 256 * 1024;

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
        return echec(std::string(choisis_une_image));
    }
    return meta->taille;
}

Resultat<std::uint64_t> taille_image(const TableGpt& table) {
    if (table.lba_secours > lba_secours_max) return echec("Taille GPT hors limites.");
    const std::uint64_t taille = (table.lba_secours + 1) * taille_secteur;
    if (taille < taille_tete || taille > taille_image_max) {
        return echec("La taille GPT de l’image est invalide.");
    }
    return taille;
}

// L'image décompressée, lue en même temps que l'archive. Ses rapports attendent que
// l'empreinte de l'archive soit connue : `blocs` compte les blocs lus après la tête.
Resultat<Contenu> lire_image(LecteurGzip& lecteur, std::uint64_t& octets, std::size_t& blocs) {
    // Seize blocs d'avance : dans les parts de l'image qui se décompressent plus vite que
    // SHA-256 ne hache (zones vides), le décompresseur prend de l'avance au lieu d'attendre.
    HachageEnFond hachage(taille_bloc, 16);
    const auto tete = hachage.tampon().first<taille_tete>();
    if (auto r = lecteur.lire_exact(tete); !r) return r.echec();
    auto table = lire_table_gpt(tete);
    if (!table) return table.echec();
    auto taille = taille_image(*table);
    if (!taille) return taille.echec();
    octets = *taille;
    hachage.hacher(taille_tete);

    for (std::uint64_t lus = taille_tete; lus < *taille; ++blocs) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(taille_bloc, *taille - lus));
        const auto tampon = hachage.tampon().first(n);
        if (auto r = lecteur.lire_exact(tampon); !r) return r.echec();
        hachage.hacher(n);
        lus += n;
    }

    std::uint8_t suivant = 0;
    auto encore = lecteur.lire(std::span(&suivant, 1));
    if (!encore) return encore.echec();
    if (*encore != 0) return echec("La taille réelle de l’image diffère de sa table GPT.");
    return Contenu{std::move(*table), *taille, hachage.finir()};
}

// Les rapports de la lecture de l'image, un par bloc lu après la tête, dans l'ordre.
void rapporter_image(const Rapporteur& progression, std::uint64_t octets, std::size_t blocs) {
    std::uint64_t lus = taille_tete;
    for (std::size_t i = 0; i < blocs; ++i) {
        lus += std::min<std::uint64_t>(taille_bloc, octets - lus);
        signaler(progression, libelle_image, lus, octets);
    }
}

}  // namespace

Resultat<Contenu> verifier_contenu(plateforme::Peripherique& archive, std::uint64_t taille,
                                   plateforme::Peripherique& copie, const std::string& attendue,
                                   const Rapporteur& progression) {
    PasseArchive passe(archive, taille, copie, progression);
    std::uint64_t octets = 0;
    std::size_t blocs = 0;
    auto contenu = [&] {
        LecteurGzip lecteur(passe, tampon_decompression);
        return lire_image(lecteur, octets, blocs);
    }();
    // L'erreur de l'image attend l'empreinte de l'archive : l'ordre des contrôles reste.
    auto somme = passe.finir();
    if (!somme) return somme.echec();
    // Un fichier raccourci pendant la lecture est pris ici, par l'empreinte.
    if (hexadecimal(*somme) != attendue) {
        return echec("La somme SHA-256 de l’archive est incorrecte.");
    }
    if (auto r = copie.positionner(0); !r) return r.echec();
    if (progression) progression(libelle_image, 0.0f);
    rapporter_image(progression, octets, blocs);
    return contenu;
}

Resultat<ImageVerifiee> verifier_image(const ChaineSysteme& chemin, const Rapporteur& progression) {
    auto attendue = lire_somme_attendue(chemin);
    if (!attendue) return attendue.echec();

    auto ouverte = plateforme::ouvrir_fichier_utilisateur(chemin);
    if (!ouverte) return ouverte.echec();
    if (!*ouverte) return echec(std::string(choisis_une_image));
    auto& archive = *ouverte;
    auto taille = taille_archive(*archive);
    if (!taille) return taille.echec();
    auto copie = plateforme::creer_copie_privee();
    if (!copie) return copie.echec();

    auto contenu = verifier_contenu(*archive, *taille, *copie, *attendue, progression);
    if (!contenu) return contenu.echec();
    return ImageVerifiee{std::move(contenu->table), std::move(*copie), contenu->octets,
                         contenu->somme};
}

}  // namespace velmora::image
