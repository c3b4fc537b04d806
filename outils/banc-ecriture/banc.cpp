// velmora-banc-ecriture ARCHIVE.img.gz FICHIER_DISQUE
// Le chemin complet de l'installateur sur un fichier ordinaire : vérification, écriture,
// purge, relecture. Le fichier disque est créé (ou vidé) à la taille de l'image.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "image/image.hpp"

int main(int argc, char** argv) {
    using namespace velmora;
    using horloge = std::chrono::steady_clock;
    if (argc != 3) {
        std::fprintf(stderr, "usage : velmora-banc-ecriture ARCHIVE.img.gz FICHIER_DISQUE\n");
        return 2;
    }
    const auto debut = horloge::now();
    auto image = image::verifier_image(ChaineSysteme{argv[1]});
    if (!image) {
        std::fprintf(stderr, "%s\n", image.message().c_str());
        return 1;
    }
    const auto verifie = horloge::now();
    const std::uint64_t octets = image->octets;
    { std::ofstream(argv[2], std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(argv[2], octets);
    auto disque = plateforme::ouvrir_lecture_ecriture(ChaineSysteme{argv[2]});
    if (!disque) {
        std::fprintf(stderr, "%s\n", disque.message().c_str());
        return 1;
    }
    auto fait = image::ecrire_et_verifier(std::move(*image), *disque, octets, {});
    if (!fait) {
        std::fprintf(stderr, "%s\n", fait.message().c_str());
        return 1;
    }
    const auto fin = horloge::now();
    const auto s = [](auto d) { return std::chrono::duration<double>(d).count(); };
    std::printf("verification_s %.2f ecriture_relecture_s %.2f octets %llu\n", s(verifie - debut),
                s(fin - verifie), static_cast<unsigned long long>(octets));
    return 0;
}
