#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>
#include <type_traits>

#include "image/anneau.hpp"
#include "image/hachage.hpp"
#include "image/image.hpp"
#include "image/lecteur_gzip.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/peripherique.hpp"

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
// La GPT de secours d'une clé : ses entrées et son en-tête, sur les 33 derniers secteurs.
constexpr std::uint64_t octets_secours = 33 * taille_secteur;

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

// Note si la clé a reçu au moins une écriture : dès lors, un échec doit la nettoyer. Note
// aussi, au dernier échec du support, s'il venait d'une clé disparue, et de quelle opération.
class DisqueSuivi final : public Peripherique {
  public:
    explicit DisqueSuivi(Peripherique& dessous) : dessous_(dessous) {}
    Succes positionner(std::uint64_t position) override {
        return noter(dessous_.positionner(position), false);
    }
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        return noter(dessous_.lire(tampon), !tampon.empty(), true);
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override {
        touche_ = true;
        return noter(dessous_.ecrire(donnees), !donnees.empty());
    }
    Succes vider() override { return noter(dessous_.vider(), false); }
    bool lecture_directe(bool activer) override { return dessous_.lecture_directe(activer); }
    Succes actualiser_partitions() override { return dessous_.actualiser_partitions(); }
    bool support_disparu() override { return disparu_; }
    bool touche() const { return touche_; }
    bool disparu_en_lecture() const { return en_lecture_; }

  private:
    // Un échec, ou une lecture ou écriture qui n'a rien pris (la suite échouera).
    template <class R>
    R noter(R r, bool attendu, bool lecture = false) {
        bool vide = false;
        if constexpr (!std::is_same_v<R, Succes>) vide = r && *r == 0 && attendu;
        if (!r || vide) {
            disparu_ = dessous_.support_disparu();
            en_lecture_ = lecture;
        }
        return r;
    }

    Peripherique& dessous_;
    bool touche_ = false;
    bool disparu_ = false;
    bool en_lecture_ = false;
};

// Des zéros sur `octets` octets à partir de `position`.
Succes ecrire_zeros(Peripherique& disque, std::uint64_t position, std::size_t octets) {
    if (auto r = disque.positionner(position); !r) return r;
    TamponAligne zeros(octets);
    return plateforme::ecrire_tout(disque, zeros.octets());
}

// Les 33 derniers secteurs de la clé : la GPT de secours d'une ancienne table, qu'un outil de
// récupération proposerait de restaurer sur des données réécrites.
Succes effacer_secours(Peripherique& disque, std::uint64_t octets_cle) {
    const auto n = std::min(octets_cle, octets_secours);
    return ecrire_zeros(disque, octets_cle - n, static_cast<std::size_t>(n));
}

// L'image décompressée une seconde fois depuis la copie privée. Le premier Mio de l'image
// est écrit en dernier : d'abord des zéros à sa place et sur la GPT de secours de la clé, puis
// la suite dans l'ordre, enfin lui. Tant que l'écriture dure, la clé ne porte aucune table de
// partitions : Windows ne monte aucun volume de l'image, qui refuserait alors les écritures
// dans ses partitions, et rien de l'ancienne table ne survit à une écriture interrompue.
Succes ecrire_image(ImageVerifiee& image, Peripherique& disque, std::uint64_t octets_cle,
                    const Rapporteur& progression, const Poursuite& poursuivre) {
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
    if (auto r = effacer_secours(disque, octets_cle); !r) return r;
    if (auto r = disque.positionner(premier.octets().size()); !r) return r;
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
    if (auto r = ecrire_image(image, disque, octets_cle, progression, poursuivre); !r) return r;
    // Une seule purge, après toute l'écriture : pas une par bloc.
    if (auto r = disque.vider(); !r) return r;
    if (auto r = relire_image(image, disque, progression, poursuivre); !r) return r;
    // Une clé de la taille exacte de l'image est déjà décrite par la GPT de l'image.
    if (octets_cle > image.octets) return adapter_gpt(image.table, disque, octets_cle);
    return {};
}

}  // namespace

void effacer_tables(plateforme::Peripherique& disque, std::uint64_t octets_cle) {
    // Chaque zone est tentée même si la précédente a échoué : une clé retirée refuse tout,
    // une clé qui refuse un secteur peut encore accepter l'autre bout.
    (void)ecrire_zeros(disque, 0,
                       static_cast<std::size_t>(std::min<std::uint64_t>(octets_cle, taille_tete)));
    (void)effacer_secours(disque, octets_cle);
    (void)disque.vider();
}

Succes ecrire_et_verifier(ImageVerifiee image, plateforme::Peripherique& disque,
                          std::uint64_t octets_cle, const Rapporteur& progression,
                          BilanEcriture* bilan, const Poursuite& poursuivre) {
    // Détruite à la sortie de cette fonction, quelle que soit l'issue : la copie disparaît.
    ImageVerifiee possedee = std::move(image);
    DisqueSuivi suivi(disque);
    auto r = ecrire_relire_adapter(possedee, suivi, octets_cle, progression, poursuivre);
    // Une clé arrachée : le texte du système (ou « failed to write whole buffer ») ne le dit pas.
    if (!r && suivi.support_disparu()) {
        r = echec(std::string(suivi.disparu_en_lecture() ? message_retiree_relecture
                                                         : message_retiree_ecriture));
    }
    // Une clé refusée ne garde aucune table valable : ni partitions montrées sur des données
    // fausses, ni démarrage. Nettoyée avant que l'échec ne soit rapporté ; son message reste
    // celui de l'échec, que le nettoyage réussisse ou non.
    if (!r && suivi.touche()) effacer_tables(disque, octets_cle);
    if (bilan != nullptr) bilan->commencee = suivi.touche();
    return r;
}

}  // namespace velmora::image
