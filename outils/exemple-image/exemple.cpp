// velmora-exemple [--realiste] ARCHIVE.img.gz TAILLE_MIO
// Écrit une image Velmora d'exemple (GPT valide, trois partitions ; dès 96 Mio, une partition
// EFI FAT32 qui démarre sous UEFI et affiche "VELMORA DEMARRE"), compressée en membres gzip
// indépendants produits en parallèle comme le fait pigz, et sa somme "somme  nom\n" à côté.
// Avec --realiste, la partition système porte de vrais fichiers de cette machine : le taux de
// compression ressemble à celui d'un vrai système.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/sha256.hpp"
#include "soutien/modele_gpt.hpp"

namespace {

namespace fs = std::filesystem;
using velmora::soutien::ModeleImage;
using velmora::soutien::PartitionModele;

constexpr std::uint64_t Mio = 1 << 20;
constexpr std::uint64_t taille_membre = 8 * Mio;
constexpr std::uint64_t debut_efi = 4096;  // LBA
constexpr std::uint64_t secteurs_efi = 64 * 2048;

ModeleImage modele(std::uint64_t mio) {
    ModeleImage m;
    m.lba_secours = mio * 2048 - 1;
    const std::uint64_t dernier = m.lba_secours - 33;
    if (mio >= 96) {
        // Partitions alignées sur 1 Mio, comme les outils de partitionnement.
        m.partitions = std::vector<PartitionModele>{
            {velmora::soutien::nom16("grub-bios"), 2048, 4095, velmora::soutien::type_bios_boot,
             velmora::soutien::guid("6C1E5B0A-3F0E-4D51-9A44-56454C4D0001")},
            {velmora::soutien::nom16("velmora-efi"), debut_efi, debut_efi + secteurs_efi - 1,
             velmora::soutien::type_efi,
             velmora::soutien::guid("6C1E5B0A-3F0E-4D51-9A44-56454C4D0002")},
            {velmora::soutien::nom16("velmora-systeme"), debut_efi + secteurs_efi, dernier,
             velmora::soutien::type_linux,
             velmora::soutien::guid("6C1E5B0A-3F0E-4D51-9A44-56454C4D0003")},
        };
    }
    return m;
}

// Une zone de l'image [debut, debut + octets.size()) dont le contenu est imposé.
struct Zone {
    std::uint64_t debut = 0;
    std::vector<std::uint8_t> octets;
};

void poser(std::vector<std::uint8_t>& bloc, std::uint64_t debut_bloc, const Zone& z) {
    const std::uint64_t fin_bloc = debut_bloc + bloc.size();
    const std::uint64_t a = std::max(debut_bloc, z.debut);
    const std::uint64_t b = std::min(fin_bloc, z.debut + z.octets.size());
    if (a < b) std::memcpy(bloc.data() + (a - debut_bloc), z.octets.data() + (a - z.debut), b - a);
}

// Le contenu des fichiers ordinaires sous quelques dossiers, chacun précédé de son chemin sur
// 512 octets et complété à 512 octets, comme dans une archive tar ; recommence au début quand
// tout a été lu.
class FluxFichiers {
  public:
    explicit FluxFichiers(std::vector<fs::path> racines) : racines_(std::move(racines)) {}

    void lire(std::uint8_t* sortie, std::size_t n) {
        while (n > 0) {
            if (reste_.empty() && !suivant()) {
                std::memset(sortie, 0, n);  // aucun fichier lisible : des zéros
                return;
            }
            const std::size_t k = std::min(n, reste_.size() - position_);
            std::memcpy(sortie, reste_.data() + position_, k);
            sortie += k;
            n -= k;
            position_ += k;
            if (position_ == reste_.size()) {
                reste_.clear();
                position_ = 0;
            }
        }
    }

  private:
    // Charge le prochain fichier (en-tête, contenu, bourrage) ; faux si aucun fichier n'existe.
    bool suivant() {
        for (int tours = 0; tours < 2; ++tours) {
            while (racine_ < racines_.size()) {
                std::error_code e;
                if (!ouvert_) {
                    parcours_ = fs::recursive_directory_iterator(
                        racines_[racine_], fs::directory_options::skip_permission_denied, e);
                    ouvert_ = true;
                } else {
                    parcours_.increment(e);
                }
                if (e || parcours_ == fs::recursive_directory_iterator()) {
                    ++racine_;
                    ouvert_ = false;
                    continue;
                }
                if (charger(parcours_->path())) return true;
            }
            if (!lu_quelque_chose_) return false;
            racine_ = 0;
        }
        return false;
    }

    bool charger(const fs::path& chemin) {
        std::error_code e;
        if (!fs::is_regular_file(fs::symlink_status(chemin, e)) || e) return false;
        const auto taille = fs::file_size(chemin, e);
        if (e || taille == 0 || taille > 256 * Mio) return false;
        std::ifstream f(chemin, std::ios::binary);
        if (!f) return false;
        const std::size_t arrondi = (taille + 511) / 512 * 512;
        reste_.assign(512 + arrondi, 0);
        const auto nom = chemin.string();
        std::memcpy(reste_.data(), nom.data(), std::min<std::size_t>(nom.size(), 100));
        f.read(reinterpret_cast<char*>(reste_.data() + 512), static_cast<std::streamsize>(taille));
        if (f.gcount() <= 0) {
            reste_.clear();
            return false;
        }
        lu_quelque_chose_ = true;
        return true;
    }

    std::vector<fs::path> racines_;
    std::size_t racine_ = 0;
    bool ouvert_ = false;
    bool lu_quelque_chose_ = false;
    fs::recursive_directory_iterator parcours_;
    std::vector<std::uint8_t> reste_;
    std::size_t position_ = 0;
};

std::vector<std::uint8_t> lire_partition_efi() {
#ifdef VELMORA_PARTITION_EFI
    std::ifstream f(VELMORA_PARTITION_EFI, std::ios::binary);
    std::vector<std::uint8_t> v(secteurs_efi * 512);
    f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size()));
    if (f.gcount() == static_cast<std::streamsize>(v.size())) return v;
#endif
    return {};
}

// Un membre gzip : le morceau [debut, debut + n) de l'image ; `zones` s'y posent dans l'ordre.
std::vector<std::uint8_t> membre(const ModeleImage& m, const std::vector<const Zone*>& zones,
                                 const Zone& flux, std::uint64_t debut, std::size_t n) {
    std::vector<std::uint8_t> bloc(n);
    velmora::soutien::remplir_contenu(bloc, debut, m.graine);
    poser(bloc, debut, flux);
    for (const Zone* z : zones) poser(bloc, debut, *z);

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

int usage() {
    std::fprintf(stderr, "usage : velmora-exemple [--realiste] SORTIE.img.gz TAILLE_MIO\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool realiste = !arguments.empty() && arguments[0] == "--realiste";
    if (realiste) arguments.erase(arguments.begin());
    if (arguments.size() != 2) return usage();
    const fs::path archive = arguments[0];
    const std::uint64_t mio = std::strtoull(arguments[1].c_str(), nullptr, 10);
    if (mio < 1 || mio > 7600) {
        std::fprintf(stderr, "taille de 1 à 7600 Mio\n");
        return 2;
    }
    const auto m = modele(mio);
    const Zone tete{0, velmora::soutien::tete_gpt(m)};
    auto octets_queue = velmora::soutien::queue_gpt(m);
    const Zone queue{mio * Mio - octets_queue.size(), std::move(octets_queue)};
    const std::uint64_t taille = mio * Mio;

    // La partition EFI démarrable ne tient que dans la disposition alignée.
    const Zone efi{debut_efi * 512, mio >= 96 ? lire_partition_efi() : std::vector<std::uint8_t>{}};
    const std::vector<const Zone*> zones{&efi, &tete, &queue};
    const auto& parts =
        m.partitions ? *m.partitions : velmora::soutien::partitions_velmora(34, m.lba_secours - 33);
    const std::uint64_t debut_systeme = parts[2].debut * 512;
    const std::uint64_t fin_systeme = (parts[2].fin + 1) * 512;
    FluxFichiers fichiers({"/usr/lib", "/usr/share"});

    std::ofstream sortie(archive, std::ios::binary | std::ios::trunc);
    velmora::plateforme::Sha256 sha;
    const std::size_t fils = std::max(1u, std::thread::hardware_concurrency());
    for (std::uint64_t debut = 0; debut < taille;) {
        std::vector<Zone> flux;
        flux.reserve(fils);
        std::vector<std::future<std::vector<std::uint8_t>>> lot;
        for (std::size_t i = 0; i < fils && debut < taille; ++i) {
            const auto n = static_cast<std::size_t>(std::min(taille_membre, taille - debut));
            // Les fichiers se lisent dans l'ordre : sur ce fil, avant la compression.
            Zone& f = flux.emplace_back();
            const std::uint64_t a = std::max(debut, debut_systeme);
            const std::uint64_t b = std::min(debut + n, fin_systeme);
            if (realiste && a < b) {
                f.debut = a;
                f.octets.resize(b - a);
                fichiers.lire(f.octets.data(), f.octets.size());
            }
            lot.push_back(std::async(std::launch::async, membre, std::cref(m), std::cref(zones),
                                     std::cref(f), debut, n));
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
    std::ofstream(fs::path(archive) += ".sha256", std::ios::binary)
        << texte << "  " << archive.filename().string() << "\n";
    std::printf("%s : image de %llu octets%s\n", archive.string().c_str(),
                static_cast<unsigned long long>(taille),
                efi.octets.empty() ? " (sans programme de démarrage)" : ", démarrable sous UEFI");
    return 0;
}
