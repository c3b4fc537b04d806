#include <algorithm>
#include <string_view>
#include <vector>

#include "image/lecteur_gzip.hpp"
#include "image/image.hpp"

namespace velmora::image {

namespace {

constexpr std::string_view libelle_ecriture = "Écriture de l’image";
constexpr std::string_view libelle_relecture = "Relecture et vérification de la clé";

void signaler(const Rapporteur& progression, std::string_view libelle, std::uint64_t fait,
              std::uint64_t total) {
    if (progression) progression(libelle, static_cast<float>(fait) / static_cast<float>(total));
}

// L'image décompressée une seconde fois depuis la copie privée, écrite dès l'octet 0.
Succes ecrire_image(ImageVerifiee& image, plateforme::Peripherique& disque,
                    std::span<std::uint8_t> tampon, const Rapporteur& progression) {
    if (auto r = image.copie.positionner(0); !r) return r;
    if (auto r = disque.positionner(0); !r) return r;
    image::LecteurGzip lecteur(image.copie);
    for (std::uint64_t ecrits = 0; ecrits < image.octets;) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(image.octets - ecrits, tampon.size()));
        const auto bloc = tampon.first(n);
        if (auto r = lecteur.lire_exact(bloc); !r) return r;
        if (auto r = plateforme::ecrire_tout(disque, bloc); !r) return r;
        ecrits += n;
        signaler(progression, libelle_ecriture, ecrits, image.octets);
    }
    return {};
}

// Relit exactement la zone de l'image et la compare à l'empreinte de la vérification.
Succes relire_image(const ImageVerifiee& image, plateforme::Peripherique& disque,
                    std::span<std::uint8_t> tampon, const Rapporteur& progression) {
    if (auto r = disque.positionner(0); !r) return r;
    plateforme::Sha256 sha;
    for (std::uint64_t relus = 0; relus < image.octets;) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(image.octets - relus, tampon.size()));
        const auto bloc = tampon.first(n);
        if (auto r = plateforme::lire_exact(disque, bloc); !r) return r;
        sha.ajouter(bloc);
        relus += n;
        signaler(progression, libelle_relecture, relus, image.octets);
    }
    if (sha.finir() != image.somme)
        return echec("Les données relues diffèrent de l’image Velmora.");
    return {};
}

Succes ecrire_relire_adapter(ImageVerifiee& image, plateforme::Peripherique& disque,
                             std::uint64_t octets_cle, const Rapporteur& progression) {
    if (octets_cle % taille_secteur != 0 || octets_cle < image.octets) {
        return echec("La capacité de la clé ne convient pas à l’image.");
    }
    std::vector<std::uint8_t> tampon(taille_bloc);  // le seul tampon des deux passes
    if (auto r = ecrire_image(image, disque, tampon, progression); !r) return r;
    // Une seule purge, après toute l'écriture : pas une par bloc.
    if (auto r = disque.vider(); !r) return r;
    if (auto r = relire_image(image, disque, tampon, progression); !r) return r;
    // Une clé de la taille exacte de l'image est déjà décrite par la GPT de l'image.
    if (octets_cle > image.octets) return adapter_gpt(image.table, disque, octets_cle);
    return {};
}

}  // namespace

Succes ecrire_et_verifier(ImageVerifiee image, plateforme::Peripherique& disque,
                          std::uint64_t octets_cle, const Rapporteur& progression) {
    // Détruite à la sortie de cette fonction, quelle que soit l'issue : la copie disparaît.
    ImageVerifiee possedee = std::move(image);
    return ecrire_relire_adapter(possedee, disque, octets_cle, progression);
}

}  // namespace velmora::image
