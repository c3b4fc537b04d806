#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

#include "image/anneau.hpp"
#include "image/hachage.hpp"
#include "image/image.hpp"
#include "image/lecteur_gzip.hpp"

namespace velmora::image {

namespace {

using plateforme::Peripherique;
using plateforme::TamponAligne;

constexpr std::string_view libelle_ecriture = "Écriture de l’image";
constexpr std::string_view libelle_relecture = "Relecture et vérification de la clé";
// Assez de blocs d'avance pour que l'écriture n'attende pas la décompression.
constexpr std::size_t blocs_en_avance = 4;
// Lectures de la copie privée par 256 Kio plutôt que 8 Kio : moins d'appels au système.
constexpr std::size_t tampon_copie = 256 * 1024;
constexpr std::size_t blocs_par_relecture = 4;

void signaler(const Rapporteur& progression, std::string_view libelle, std::uint64_t fait,
              std::uint64_t total) {
    if (progression) progression(libelle, static_cast<float>(fait) / static_cast<float>(total));
}

// Un arrêt demandé suit le chemin d'une erreur d'écriture.
Succes continuer(const Poursuite& poursuivre) {
    if (poursuivre && !poursuivre()) return echec(std::string(message_ecriture_arretee));
    return {};
}

// Décompresse la copie privée bloc par bloc dans l'anneau, sur son propre fil. Le fil
// s'arrête et se rejoint à la destruction : aucun ne survit à l'écriture.
class FilDecompression {
  public:
    FilDecompression(Anneau& anneau, LecteurGzip& lecteur, std::uint64_t octets)
        : anneau_(anneau), fil_([this, &lecteur, octets] { remplir(lecteur, octets); }) {}
    ~FilDecompression() {
        anneau_.arreter();
        fil_.join();
    }

  private:
    void remplir(LecteurGzip& lecteur, std::uint64_t octets) {
        for (std::uint64_t faits = 0; faits < octets;) {
            auto* bloc = anneau_.libre();
            if (bloc == nullptr) return;
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(octets - faits, bloc->octets.size()));
            bloc->octets = bloc->octets.first(n);
            auto r = lecteur.lire_exact(bloc->octets);
            if (!r) bloc->erreur = r.message();
            anneau_.publier();
            if (!r) return;
            faits += n;
        }
    }

    Anneau& anneau_;
    std::thread fil_;
};

// L'image décompressée une seconde fois depuis la copie privée. Le premier Mio de l'image
// est écrit en dernier : d'abord des zéros à sa place, puis la suite dans l'ordre, enfin
// lui. Tant que l'écriture dure, le secteur 0 ne porte aucune table de partitions : Windows
// ne monte aucun volume de l'image, qui refuserait alors les écritures dans ses partitions.
Succes ecrire_image(ImageVerifiee& image, Peripherique& disque, const Rapporteur& progression,
                    const Poursuite& poursuivre) {
    if (auto r = image.copie.positionner(0); !r) return r;
    if (auto r = disque.positionner(0); !r) return r;
    const std::uint64_t total = image.octets;
    LecteurGzip lecteur(image.copie, tampon_copie);
    Anneau anneau(blocs_en_avance, taille_bloc);
    FilDecompression fil(anneau, lecteur, total);

    // Le premier bloc est attendu avant tout écrit : une copie illisible n'écrit rien.
    auto* bloc = anneau.plein();
    if (bloc->erreur) return echec(*bloc->erreur);
    if (auto r = continuer(poursuivre); !r) return r;
    TamponAligne premier(bloc->octets.size());  // zéros d'abord
    if (auto r = plateforme::ecrire_tout(disque, premier.octets()); !r) return r;
    std::memcpy(premier.octets().data(), bloc->octets.data(), bloc->octets.size());
    anneau.rendre();

    std::uint64_t faits = 0;  // octets de l'image déjà en place, premier Mio compté à la fin
    for (std::uint64_t position = premier.octets().size(); position < total;) {
        bloc = anneau.plein();
        if (bloc->erreur) return echec(*bloc->erreur);
        if (auto r = plateforme::ecrire_tout(disque, bloc->octets); !r) return r;
        position += bloc->octets.size();
        faits += bloc->octets.size();
        anneau.rendre();
        signaler(progression, libelle_ecriture, faits, total);
        if (auto r = continuer(poursuivre); !r) return r;
    }
    if (auto r = disque.positionner(0); !r) return r;
    if (auto r = plateforme::ecrire_tout(disque, premier.octets()); !r) return r;
    signaler(progression, libelle_ecriture, total, total);
    return {};
}

// Lecture directe le temps de la relecture, puis de nouveau par le cache : l'adaptation de
// la GPT écrit et relit des secteurs isolés.
class LectureDirecte {
  public:
    explicit LectureDirecte(Peripherique& disque) : disque_(disque) {
        active_ = disque_.lecture_directe(true);
    }
    ~LectureDirecte() {
        if (active_) disque_.lecture_directe(false);
    }

  private:
    Peripherique& disque_;
    bool active_ = false;
};

// Lecture exacte qui compte ce qu'elle a déjà reçu quand la suite échoue.
Succes lire_en_comptant(Peripherique& disque, std::span<std::uint8_t> tampon, std::size_t& lus) {
    for (lus = 0; lus < tampon.size();) {
        auto n = disque.lire(tampon.subspan(lus));
        if (!n) return n.echec();
        if (*n == 0) return echec(std::string(plateforme::lecture_incomplete));
        lus += *n;
    }
    return {};
}

// Relit exactement la zone de l'image, depuis le support quand il le permet, et la compare
// à l'empreinte de la vérification. Lecture sur ce fil, empreinte sur un fil d'aide. Le
// support est lu par 4 Mio (une lecture directe de 1 Mio laisse le disque attendre entre
// deux demandes) ; les rapports restent un par bloc de 1 Mio, dans l'ordre, et ceux des blocs
// reçus en entier avant une erreur partent avant elle.
Succes relire_image(const ImageVerifiee& image, Peripherique& disque, const Rapporteur& progression,
                    const Poursuite& poursuivre) {
    if (auto r = disque.positionner(0); !r) return r;
    LectureDirecte directe(disque);
    HachageEnFond hachage(blocs_par_relecture * taille_bloc);
    for (std::uint64_t relus = 0; relus < image.octets;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(image.octets - relus, blocs_par_relecture * taille_bloc));
        std::size_t lus = 0;
        const auto r = lire_en_comptant(disque, hachage.tampon().first(n), lus);
        const std::size_t complets = r ? n : lus - lus % taille_bloc;
        for (std::size_t fait = 0; fait < complets;) {
            fait += std::min(taille_bloc, complets - fait);
            signaler(progression, libelle_relecture, relus + fait, image.octets);
        }
        if (!r) return r;
        if (auto c = continuer(poursuivre); !c) return c;
        hachage.hacher(n);
        relus += n;
    }
    if (hachage.finir() != image.somme) {
        return echec("Les données relues diffèrent de l’image Velmora.");
    }
    return {};
}

Succes ecrire_relire_adapter(ImageVerifiee& image, Peripherique& disque, std::uint64_t octets_cle,
                             const Rapporteur& progression, const Poursuite& poursuivre) {
    if (octets_cle % taille_secteur != 0 || octets_cle < image.octets) {
        return echec("La capacité de la clé ne convient pas à l’image.");
    }
    if (auto r = ecrire_image(image, disque, progression, poursuivre); !r) return r;
    // Une seule purge, après toute l'écriture : pas une par bloc.
    if (auto r = disque.vider(); !r) return r;
    if (auto r = relire_image(image, disque, progression, poursuivre); !r) return r;
    // Une clé de la taille exacte de l'image est déjà décrite par la GPT de l'image.
    if (octets_cle > image.octets) return adapter_gpt(image.table, disque, octets_cle);
    return {};
}

}  // namespace

Succes ecrire_et_verifier(ImageVerifiee image, plateforme::Peripherique& disque,
                          std::uint64_t octets_cle, const Rapporteur& progression,
                          const Poursuite& poursuivre) {
    // Détruite à la sortie de cette fonction, quelle que soit l'issue : la copie disparaît.
    ImageVerifiee possedee = std::move(image);
    return ecrire_relire_adapter(possedee, disque, octets_cle, progression, poursuivre);
}

}  // namespace velmora::image
