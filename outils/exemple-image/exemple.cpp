// velmora-exemple ARCHIVE.img.gz TAILLE_MIO
// Écrit une image Velmora d'exemple (GPT valide, trois partitions, contenu mêlant zéros,
// texte et données incompressibles), compressée en membres gzip indépendants produits en
// parallèle comme le fait pigz, et sa somme "somme  nom\n" à côté.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/plateforme.hpp"
#include "soutien/modele_gpt.hpp"

namespace {

using velmora::soutien::ModeleImage;
using velmora::soutien::PartitionModele;

constexpr std::uint64_t Mio = 1 << 20;
constexpr std::uint64_t taille_membre = 8 * Mio;

ModeleImage modele(std::uint64_t mio) {
    ModeleImage m;
    m.lba_secours = mio * 2048 - 1;
    const std::uint64_t dernier = m.lba_secours - 33;
    if (mio >= 96) {
        // Partitions alignées sur 1 Mio, comme les outils de partitionnement.
        m.partitions = std::vector<PartitionModele>{
            {velmora::soutien::nom16("grub-bios"), 2048, 4095, velmora::soutien::type_bios_boot,
             velmora::soutien::guid("6C1E5B0A-3F0E-4D51-9A44-56454C4D0001")},
            {velmora::soutien::nom16("velmora-efi"), 4096, 4096 + 64 * 2048 - 1,
             velmora::soutien::type_efi,
             velmora::soutien::guid("6C1E5B0A-3F0E-4D51-9A44-56454C4D0002")},
            {velmora::soutien::nom16("velmora-systeme"), 4096 + 64 * 2048, dernier,
             velmora::soutien::type_linux,
             velmora::soutien::guid("6C1E5B0A-3F0E-4D51-9A44-56454C4D0003")},
        };
    }
    return m;
}

// Un membre gzip : le morceau [debut, debut + n) de l'image.
std::vector<std::uint8_t> membre(const ModeleImage& m, const std::vector<std::uint8_t>& tete,
                                 const std::vector<std::uint8_t>& queue, std::uint64_t taille,
                                 std::uint64_t debut, std::size_t n) {
    std::vector<std::uint8_t> bloc(n);
    velmora::soutien::remplir_contenu(bloc, debut, m.graine);
    const auto poser = [&](const std::vector<std::uint8_t>& zone, std::uint64_t position) {
        for (std::size_t k = 0; k < zone.size(); ++k) {
            const std::uint64_t p = position + k;
            if (p >= debut && p < debut + n) bloc[p - debut] = zone[k];
        }
    };
    poser(tete, 0);
    poser(queue, taille - queue.size());

    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> sortie(deflateBound(&z, static_cast<uLong>(n)));
    z.next_in = bloc.data();
    z.avail_in = static_cast<uInt>(n);
    z.next_out = sortie.data();
    z.avail_out = static_cast<uInt>(sortie.size());
    deflate(&z, Z_FINISH);
    sortie.resize(sortie.size() - z.avail_out);
    deflateEnd(&z);
    return sortie;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : velmora-exemple ARCHIVE.img.gz TAILLE_MIO\n");
        return 2;
    }
    const std::filesystem::path archive = argv[1];
    const std::uint64_t mio = std::strtoull(argv[2], nullptr, 10);
    if (mio < 1 || mio > 7600) {
        std::fprintf(stderr, "taille de 1 à 7600 Mio\n");
        return 2;
    }
    const auto m = modele(mio);
    const auto tete = velmora::soutien::tete_gpt(m);
    const auto queue = velmora::soutien::queue_gpt(m);
    const std::uint64_t taille = mio * Mio;

    std::ofstream sortie(archive, std::ios::binary | std::ios::trunc);
    velmora::plateforme::Sha256 sha;
    const std::size_t fils = std::max(1u, std::thread::hardware_concurrency());
    for (std::uint64_t debut = 0; debut < taille;) {
        std::vector<std::future<std::vector<std::uint8_t>>> lot;
        for (std::size_t i = 0; i < fils && debut < taille; ++i) {
            const auto n = static_cast<std::size_t>(std::min(taille_membre, taille - debut));
            lot.push_back(std::async(std::launch::async, membre, std::cref(m), std::cref(tete),
                                     std::cref(queue), taille, debut, n));
            debut += n;
        }
        for (auto& f : lot) {
            const auto gz = f.get();
            sha.ajouter(gz);
            sortie.write(reinterpret_cast<const char*>(gz.data()),
                         static_cast<std::streamsize>(gz.size()));
        }
    }
    sortie.close();
    if (!sortie) {
        std::fprintf(stderr, "écriture impossible : %s\n", archive.string().c_str());
        return 1;
    }
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string texte;
    for (const auto o : sha.finir()) {
        texte += chiffres[o >> 4];
        texte += chiffres[o & 0xF];
    }
    std::ofstream(std::filesystem::path(archive) += ".sha256", std::ios::binary)
        << texte << "  " << archive.filename().string() << "\n";
    std::printf("%s : image de %llu octets\n", archive.string().c_str(),
                static_cast<unsigned long long>(taille));
    return 0;
}
