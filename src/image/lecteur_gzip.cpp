#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "image/lecteur_gzip.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::image {

using plateforme::lecture_incomplete;
using plateforme::Peripherique;

namespace {

// Les textes d'erreur d'ISA-L ne sont que des codes : chacun reçoit ici son texte.
std::string texte_erreur_inflate(int code) {
    switch (code) {
        case ISAL_INVALID_WRAPPER:
            return "invalid gzip header";
        case ISAL_UNSUPPORTED_METHOD:
            return "unknown compression method";
        case ISAL_INCORRECT_CHECKSUM:
            return "corrupt gzip trailer";
        case ISAL_INVALID_BLOCK:
            return "invalid deflate block";
        case ISAL_INVALID_SYMBOL:
            return "invalid deflate symbol";
        case ISAL_INVALID_LOOKBACK:
            return "invalid distance too far back";
        case ISAL_NEED_DICT:
            return "gzip stream needs a preset dictionary";
        default:
            return "corrupt deflate stream";
    }
}

}  // namespace

struct LecteurGzip::Etat {
    Peripherique& source;
    inflate_state flux{};
    std::vector<std::uint8_t> tampon;
    bool source_finie = false;
    bool entre_membres = false;  // un membre vient de finir, le suivant n'a pas commencé
    bool fini = false;
    std::optional<std::string> erreur;  // une erreur reste l'erreur de toutes les lectures

    Etat(Peripherique& s, std::size_t taille) : source(s), tampon(taille) {
        isal_inflate_init(&flux);
        flux.crc_flag = ISAL_GZIP;  // en-tête, CRC-32 et longueur de chaque membre vérifiés
    }

    // Le tampon est rempli en entier (sauf à la fin de la source) : ISA-L voit les mêmes
    // morceaux quelle que soit la façon dont la source rend ses octets, et un en-tête de
    // membre (noms, commentaire, CRC d'en-tête) lui arrive d'un bloc.
    Succes remplir() {
        std::size_t lus = 0;
        while (lus < tampon.size()) {
            auto n = source.lire(std::span(tampon).subspan(lus));
            if (!n) return n.echec();
            if (*n == 0) {
                source_finie = true;
                break;
            }
            lus += *n;
        }
        flux.next_in = tampon.data();
        flux.avail_in = static_cast<std::uint32_t>(lus);
        return {};
    }

    // Une étape d'ISA-L ; `fini` passe à vrai à la fin du dernier membre.
    Succes avancer() {
        if (flux.avail_in == 0 && !source_finie) {
            if (auto r = remplir(); !r) return r;
        }
        if (flux.avail_in == 0) {
            if (entre_membres) {
                fini = true;
                return {};
            }
            // Membre tronqué : l'archive finit avant sa fin.
            return echec(std::string(lecture_incomplete));
        }
        if (entre_membres) {
            // Des octets suivent : ce doit être un nouveau membre. Ses deux octets magiques
            // sont testés ici dès qu'ils arrivent, même quand l'archive finit juste après.
            const bool magique =
                flux.next_in[0] == 0x1f && (flux.avail_in < 2 || flux.next_in[1] == 0x8b);
            if (!magique) return echec(texte_erreur_inflate(ISAL_INVALID_WRAPPER));
            isal_inflate_reset(&flux);
            flux.crc_flag = ISAL_GZIP;
            entre_membres = false;
        }
        const int r = isal_inflate(&flux);
        // Un bloc jugé invalide alors que toute l'archive est consommée : le membre est
        // tronqué. ISA-L en décide selon la place de sortie (il lit au-delà de la fin par
        // avance) ; le texte ne doit dépendre que de l'archive.
        const bool decodage =
            r == ISAL_INVALID_BLOCK || r == ISAL_INVALID_SYMBOL || r == ISAL_INVALID_LOOKBACK;
        if (decodage && flux.avail_in == 0 && source_finie) {
            return echec(std::string(lecture_incomplete));
        }
        if (r < 0 || r == ISAL_NEED_DICT) return echec(texte_erreur_inflate(r));
        // ISA-L rend les octets qui suivent la queue du membre : ils restent dans avail_in.
        if (flux.block_state == ISAL_BLOCK_FINISH) entre_membres = true;
        return {};
    }
};

LecteurGzip::LecteurGzip(Peripherique& source, std::size_t taille_tampon)
    : etat_(std::make_unique<Etat>(source, std::max<std::size_t>(taille_tampon, 1))) {}
LecteurGzip::LecteurGzip(LecteurGzip&&) noexcept = default;
LecteurGzip::~LecteurGzip() = default;

Resultat<std::size_t> LecteurGzip::lire(std::span<std::uint8_t> tampon) {
    auto& e = *etat_;
    if (e.erreur) return echec(*e.erreur);
    const std::size_t demande = std::min<std::size_t>(tampon.size(), UINT32_MAX);
    e.flux.next_out = tampon.data();
    e.flux.avail_out = static_cast<std::uint32_t>(demande);
    while (e.flux.avail_out > 0 && !e.fini) {
        if (auto r = e.avancer(); !r) {
            e.erreur = r.message();
            return r.echec();
        }
    }
    return demande - e.flux.avail_out;
}

Succes LecteurGzip::lire_exact(std::span<std::uint8_t> tampon) {
    while (!tampon.empty()) {
        auto n = lire(tampon);
        if (!n) return n.echec();
        if (*n == 0) return echec(std::string(lecture_incomplete));
        tampon = tampon.subspan(*n);
    }
    return {};
}

}  // namespace velmora::image
