// velmora-ecrire-cle ARCHIVE.img.gz CLE OCTETS
// Vérifie l'archive puis l'écrit, la relit et adapte la GPT par le moteur de l'installateur,
// sur un fichier creux de OCTETS octets (0 : la taille exacte de l'image) qui tient lieu de clé.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "image/image.hpp"
#include "soutien/archives.hpp"
#include "soutien/disques_faux.hpp"

int main(int argc, char** argv) {
    using namespace velmora;
    if (argc != 4) {
        std::fprintf(stderr, "usage : velmora-ecrire-cle ARCHIVE.img.gz CLE OCTETS\n");
        return 2;
    }
    auto image = image::verifier_image(soutien::chaine_systeme(argv[1]));
    if (!image) {
        std::fprintf(stderr, "%s\n", image.message().c_str());
        return 1;
    }
    std::uint64_t octets = std::strtoull(argv[3], nullptr, 10);
    if (octets == 0) octets = image->octets;
    try {
        auto cle = soutien::creer_disque_fichier(argv[2], octets);
        const auto r = image::ecrire_et_verifier(std::move(*image), cle, octets, {});
        if (!r) {
            std::fprintf(stderr, "%s\n", r.message().c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s : clé de %llu octets écrite et vérifiée\n", argv[2],
                static_cast<unsigned long long>(octets));
    return 0;
}
