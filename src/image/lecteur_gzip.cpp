#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "image/lecteur_gzip.hpp"

namespace velmora::image {

using plateforme::lecture_incomplete;
using plateforme::Peripherique;

namespace {
constexpr std::size_t taille_tampon_source = 8192;
}

struct LecteurGzip::Etat {
    Peripherique& source;
    z_stream flux{};
    std::array<std::uint8_t, taille_tampon_source> tampon{};
    bool source_finie = false;
    bool entre_membres = false;  // un membre vient de finir, le suivant n'a pas commencé
    bool fini = false;
    std::optional<std::string> erreur;  // une erreur reste l'erreur de toutes les lectures
    // Les tailles sont comptées ici sur 64 bits : total_out de zlib n'en a que 32 sous Windows.

    explicit Etat(Peripherique& s) : source(s) {
        // 16 + 15 : en-tête gzip seul, fenêtre maximale.
        if (inflateInit2(&flux, 16 + MAX_WBITS) != Z_OK) std::abort();
    }
    ~Etat() { inflateEnd(&flux); }

    Succes remplir() {
        auto n = source.lire(tampon);
        if (!n) return n.echec();
        if (*n == 0) source_finie = true;
        flux.next_in = tampon.data();
        flux.avail_in = static_cast<uInt>(*n);
        return {};
    }

    // Une étape de zlib ; `fini` passe à vrai à la fin du dernier membre.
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
            // Des octets suivent : ce doit être un nouveau membre ; zlib en teste l'en-tête.
            if (inflateReset(&flux) != Z_OK) return echec("invalid gzip state");
            entre_membres = false;
        }
        const int r = inflate(&flux, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            entre_membres = true;
            return {};
        }
        if (r == Z_OK || r == Z_BUF_ERROR) return {};
        if (r == Z_NEED_DICT) return echec("gzip stream needs a preset dictionary");
        if (r == Z_MEM_ERROR) return echec("out of memory");
        return echec(flux.msg != nullptr ? flux.msg : "corrupt deflate stream");
    }
};

LecteurGzip::LecteurGzip(Peripherique& source) : etat_(std::make_unique<Etat>(source)) {}
LecteurGzip::LecteurGzip(LecteurGzip&&) noexcept = default;
LecteurGzip::~LecteurGzip() = default;

Resultat<std::size_t> LecteurGzip::lire(std::span<std::uint8_t> tampon) {
    auto& e = *etat_;
    if (e.erreur) return echec(*e.erreur);
    const std::size_t demande = std::min<std::size_t>(tampon.size(), UINT_MAX);
    e.flux.next_out = tampon.data();
    e.flux.avail_out = static_cast<uInt>(demande);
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
