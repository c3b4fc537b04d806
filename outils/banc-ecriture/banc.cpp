// velmora-banc-ecriture ARCHIVE.img.gz FICHIER_DISQUE
// Le chemin complet de l'installateur sur un fichier ordinaire : vérification, écriture,
// purge, relecture. Le fichier disque est créé (ou vidé) à la taille de l'image et ouvert
// comme l'installateur de Linux ouvre la clé : O_DIRECT, tampons et positions alignés.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/image.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/linux/disque_aligne.hpp"

namespace {
// Octets lus depuis le support par ce processus (/proc/self/io de Linux ; 0 ailleurs).
unsigned long long octets_lus_du_support() {
    std::ifstream io("/proc/self/io");
    std::string cle;
    unsigned long long valeur = 0;
    while (io >> cle >> valeur) {
        if (cle == "read_bytes:") return valeur;
    }
    return 0;
}
}  // namespace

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
    auto disque = plateforme::ouvrir_fichier_aligne(ChaineSysteme{argv[2]});
    if (!disque) {
        std::fprintf(stderr, "%s\n", disque.message().c_str());
        return 1;
    }
    const auto lus_avant = octets_lus_du_support();
    auto fait = image::ecrire_et_verifier(std::move(*image), **disque, octets, {});
    if (!fait) {
        std::fprintf(stderr, "%s\n", fait.message().c_str());
        return 1;
    }
    const auto fin = horloge::now();
    const auto lus = octets_lus_du_support() - lus_avant;
    const auto s = [](auto d) { return std::chrono::duration<double>(d).count(); };
    // lus_support : ce que la relecture a vraiment pris au support (au moins l'image quand
    // elle a contourné le cache).
    std::printf("verification_s %.2f ecriture_relecture_s %.2f octets %llu lus_support %llu\n",
                s(verifie - debut), s(fin - verifie), static_cast<unsigned long long>(octets), lus);
    return 0;
}
