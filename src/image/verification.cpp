#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>

#include "image/hachage.hpp"
#include "image/image.hpp"
#include "image/lecteur_gzip.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

namespace {

using plateforme::Fichier;

constexpr std::string_view libelle_archive = "Vérification SHA-256 de l’archive";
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

// La seule passe sur l'archive. Chaque bloc lu est confié au fil de l'empreinte de
// l'archive, qui l'ajoute aussi à la copie privée, et servi au décompresseur depuis le même
// tampon : l'image est lue pendant que l'archive l'est, et la copie n'est pas relue.
// Le rapport d'un bloc part quand ce fil l'a haché et écrit, dans l'ordre ; une écriture en
// échec arrête les rapports et devient l'erreur, comme si tout se faisait sur un seul fil.
class PasseArchive final : public plateforme::Peripherique {
  public:
    PasseArchive(Fichier& archive, std::uint64_t taille, Fichier& copie,
                 const Rapporteur& progression)
        : archive_(archive),
          taille_(taille),
          copie_(copie),
          progression_(progression),
          hachage_(taille_bloc, &copie) {}

    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        if (reste_.empty() && !fini_) {
            if (auto r = bloc_suivant(); !r) return r.echec();
        }
        const std::size_t n = std::min(tampon.size(), reste_.size());
        std::copy_n(reste_.begin(), n, tampon.begin());
        reste_ = reste_.subspan(n);
        return n;
    }
    // La source ne sert qu'à être lue une fois, du début à la fin.
    Succes positionner(std::uint64_t) override { return echec("archive lue d'un bout à l'autre"); }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t>) override { return std::size_t{0}; }
    Succes vider() override { return {}; }

    // Lit ce qui reste de l'archive sans le décompresser (après une erreur de l'image), puis
    // compare l'empreinte ; une erreur de l'archive même passe avant tout.
    Succes finir(const std::string& attendue) {
        while (!erreur_ && !fini_) {
            reste_ = {};
            (void)bloc_suivant();
        }
        if (erreur_) return echec(*erreur_);
        if (auto r = rapporter(true); !r) return r;
        // Un fichier raccourci pendant la lecture est pris ici, par l'empreinte.
        if (hexadecimal(hachage_.finir()) != attendue) {
            return echec("La somme SHA-256 de l’archive est incorrecte.");
        }
        return {};
    }

  private:
    Succes bloc_suivant() {
        auto r = lire_bloc();
        if (!r) erreur_ = r.message();
        return r;
    }
    Succes lire_bloc() {
        if (erreur_) return echec(*erreur_);
        // Le tampon rendu est celui de l'avant-dernier bloc, que le fil a donc fini : son
        // rapport part avant la lecture du suivant, au plus un bloc en retard.
        const auto tampon = hachage_.tampon();
        if (auto r = rapporter(false); !r) return r;
        auto lu = archive_.lire(tampon);
        if (!lu) return echouer(lu.message());
        if (*lu == 0) {
            fini_ = true;
            return {};
        }
        total_ += *lu;
        if (total_ > taille_) {
            return echouer("Le fichier image a changé pendant sa lecture.");
        }
        hachage_.hacher(*lu);
        en_attente_.push_back(total_);
        reste_ = tampon.first(*lu);
        return {};
    }

    // Une erreur de la lecture vient après les rapports des blocs d'avant, et après l'échec
    // d'écriture de l'un d'eux, qui prime.
    Succes echouer(std::string message) {
        if (auto r = rapporter(true); !r) return r;
        return echec(std::move(message));
    }

    // Les rapports des blocs que le fil a finis (tous, avec `tout`), dans l'ordre ; ou
    // l'erreur d'écriture de la copie qui les arrête.
    Succes rapporter(bool tout) {
        const std::size_t finis = hachage_.termines(tout);
        while (rapportes_ < finis) {
            signaler(progression_, libelle_archive, en_attente_.front(), taille_);
            en_attente_.pop_front();
            ++rapportes_;
        }
        if (auto e = hachage_.erreur()) return echec(*e);
        return {};
    }

    Fichier& archive_;
    std::uint64_t taille_;
    Fichier& copie_;
    const Rapporteur& progression_;
    HachageEnFond hachage_;
    std::uint64_t total_ = 0;
    std::deque<std::uint64_t> en_attente_;  // T des blocs lus, pas encore rapportés
    std::size_t rapportes_ = 0;
    std::span<const std::uint8_t> reste_;  // la part du bloc courant pas encore servie
    bool fini_ = false;
    std::optional<std::string> erreur_;
};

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

// L'image décompressée, lue en même temps que l'archive. Ses rapports attendent que
// l'empreinte de l'archive soit connue : `blocs` compte les blocs lus après la tête.
Resultat<Contenu> lire_image(LecteurGzip& lecteur, std::uint64_t& octets, std::size_t& blocs) {
    // Quatre blocs d'avance : les parts de l'image qui se décompressent vite n'attendent pas.
    HachageEnFond hachage(taille_bloc, nullptr, 4);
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

    PasseArchive passe(*archive, *taille, *copie, progression);
    std::uint64_t octets = 0;
    std::size_t blocs = 0;
    auto contenu = [&] {
        LecteurGzip lecteur(passe, tampon_decompression);
        return lire_image(lecteur, octets, blocs);
    }();
    // L'erreur de l'image attend l'empreinte de l'archive : l'ordre des contrôles reste.
    if (auto r = passe.finir(*attendue); !r) return r.echec();
    if (auto r = copie->positionner(0); !r) return r.echec();
    if (progression) progression(libelle_image, 0.0f);
    rapporter_image(progression, octets, blocs);
    if (!contenu) return contenu.echec();
    return ImageVerifiee{std::move(contenu->table), std::move(*copie), contenu->octets,
                         contenu->somme};
}

}  // namespace velmora::image
