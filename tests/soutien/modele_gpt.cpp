#include "soutien/modele_gpt.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace velmora::soutien {

namespace {

void u32(std::span<std::uint8_t> o, std::size_t p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o[p + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void u64(std::span<std::uint8_t> o, std::size_t p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) o[p + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t dernier_utilisable(const ModeleImage& m) {
    return m.dernier_utilisable.value_or(m.lba_secours - 33);
}

std::vector<std::uint8_t> entrees(const ModeleImage& m) {
    std::vector<std::uint8_t> t(16384);
    const auto parts =
        m.partitions.value_or(partitions_velmora(m.premier_utilisable, dernier_utilisable(m)));
    for (std::size_t i = 0; i < parts.size() && i < 128; ++i) {
        const auto e = std::span(t).subspan(i * 128, 128);
        const auto& p = parts[i];
        std::copy(p.type.begin(), p.type.end(), e.begin());
        std::copy(p.guid.begin(), p.guid.end(), e.begin() + 16);
        u64(e, 32, p.debut);
        u64(e, 40, p.fin);
        u64(e, 48, p.attributs);
        for (std::size_t k = 0; k < p.nom.size() && k < 36; ++k) {
            e[56 + 2 * k] = static_cast<std::uint8_t>(p.nom[k]);
            e[57 + 2 * k] = static_cast<std::uint8_t>(p.nom[k] >> 8);
        }
    }
    return t;
}

std::vector<std::uint8_t> entete(const ModeleImage& m, std::uint64_t mon_lba, std::uint64_t alterne,
                                 std::uint64_t lba_entrees, std::span<const std::uint8_t> tableau) {
    std::vector<std::uint8_t> s(512, m.remplissage_entete);
    const std::size_t taille = std::min<std::size_t>(m.taille_entete, 512);
    std::fill(s.begin() + 8, s.begin() + std::max<std::size_t>(taille, 92), 0);
    std::memcpy(s.data(), m.signature.data(), std::min<std::size_t>(m.signature.size(), 8));
    u32(s, 8, m.revision);
    u32(s, 12, m.taille_entete);
    u64(s, 24, mon_lba);
    u64(s, 32, alterne);
    u64(s, 40, m.premier_utilisable);
    u64(s, 48, dernier_utilisable(m));
    std::copy(m.guid_disque.begin(), m.guid_disque.end(), s.begin() + 56);
    u64(s, 72, lba_entrees);
    u32(s, 80, m.nombre_entrees);
    u32(s, 84, m.taille_entree);
    u32(s, 88, m.crc_entrees.value_or(crc32_ieee(tableau)));
    u32(s, 16, m.crc_entete.value_or(crc32_ieee(std::span(s).first(taille))));
    return s;
}

}  // namespace

std::uint32_t crc32_ieee(std::span<const std::uint8_t> octets) {
    return static_cast<std::uint32_t>(::crc32(0L, octets.data(), static_cast<uInt>(octets.size())));
}

std::array<std::uint8_t, 16> guid(const char* texte) {
    std::array<std::uint8_t, 16> brut{};
    std::size_t n = 0;
    for (const char* c = texte; *c != '\0' && n < 32; ++c) {
        if (*c == '-') continue;
        const int v = *c <= '9' ? *c - '0' : (*c | 0x20) - 'a' + 10;
        brut[n / 2] = static_cast<std::uint8_t>(brut[n / 2] << 4 | v);
        ++n;
    }
    // Les trois premiers champs sont petit-boutistes, les deux derniers dans l'ordre écrit.
    std::array<std::uint8_t, 16> g = brut;
    for (int i = 0; i < 4; ++i) g[i] = brut[3 - i];
    g[4] = brut[5];
    g[5] = brut[4];
    g[6] = brut[7];
    g[7] = brut[6];
    return g;
}

const std::array<std::uint8_t, 16> type_bios_boot = guid("21686148-6449-6E6F-744E-656564454649");
const std::array<std::uint8_t, 16> type_efi = guid("C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
const std::array<std::uint8_t, 16> type_linux = guid("0FC63DAF-8483-4772-8E79-3D69D8477DE4");

std::u16string nom16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::vector<PartitionModele> partitions_velmora(std::uint64_t premier, std::uint64_t dernier) {
    const std::uint64_t n = dernier - premier + 1;
    const std::uint64_t grub = std::max<std::uint64_t>(1, n / 8);
    const std::uint64_t efi = std::max<std::uint64_t>(1, n / 4);
    std::vector<PartitionModele> p(3);
    p[0] = {nom16("grub-bios"), premier, premier + grub - 1, type_bios_boot, {1}, 0};
    p[1] = {nom16("velmora-efi"), premier + grub, premier + grub + efi - 1, type_efi, {2}, 0};
    p[2] = {nom16("velmora-systeme"), premier + grub + efi, dernier, type_linux, {3}, 0};
    return p;
}

std::vector<std::uint8_t> tete_gpt(const ModeleImage& m) {
    std::vector<std::uint8_t> t(17408);
    const std::size_t enr = 446 + 16 * m.enregistrement_protecteur;
    t[enr + 2] = 0x02;  // CHS de début 0/0/2, comme les outils usuels
    t[enr + 4] = m.type_mbr;
    t[enr + 5] = t[enr + 6] = t[enr + 7] = 0xFF;
    u32(t, enr + 8, 1);
    const std::uint64_t dernier = m.lba_secours;
    u32(t, enr + 12, static_cast<std::uint32_t>(std::min<std::uint64_t>(dernier, 0xFFFFFFFF)));
    t[510] = m.signature_mbr[0];
    t[511] = m.signature_mbr[1];
    const auto tableau = entrees(m);
    const auto h =
        entete(m, m.mon_lba, m.lba_alterne.value_or(m.lba_secours), m.lba_entrees, tableau);
    std::copy(h.begin(), h.end(), t.begin() + 512);
    std::copy(tableau.begin(), tableau.end(), t.begin() + 1024);
    return t;
}

std::vector<std::uint8_t> queue_gpt(const ModeleImage& m) {
    const auto tableau = entrees(m);
    std::vector<std::uint8_t> q(tableau);
    const auto h = entete(m, m.lba_secours, 1, m.lba_secours - 32, tableau);
    q.insert(q.end(), h.begin(), h.end());
    return q;
}

void remplir_contenu(std::span<std::uint8_t> bloc, std::uint64_t position, std::uint32_t graine) {
    static constexpr char texte[] =
        "velmora: le systeme demarre, monte /dev/racine et lance les services.\n";
    for (std::size_t i = 0; i < bloc.size();) {
        // Par tranches de 64 Kio : nature choisie par la position, donc reproductible.
        const std::uint64_t p = position + i;
        const std::uint64_t tranche = p >> 16;
        const std::size_t fin = std::min<std::size_t>(bloc.size(), i + (65536 - (p & 65535)));
        std::uint64_t x = (tranche + 1) * 0x9E3779B97F4A7C15ull ^ graine;
        switch (x % 4) {
            case 0:
            case 1:
                std::fill(bloc.begin() + i, bloc.begin() + fin, 0);
                break;
            case 2:
                for (std::size_t k = i; k < fin; ++k)
                    bloc[k] = texte[(position + k) % (sizeof texte - 1)];
                break;
            default:
                for (std::size_t k = i; k < fin; ++k) {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                    bloc[k] = static_cast<std::uint8_t>(x);
                }
        }
        i = fin;
    }
}

std::vector<std::uint8_t> fabriquer_image(const ModeleImage& m) {
    const std::uint64_t naturel = (m.lba_secours + 1) * 512;
    std::vector<std::uint8_t> image(m.octets.value_or(naturel));
    if (image.size() > 17408) {
        remplir_contenu(std::span(image).subspan(17408), 17408, m.graine);
    }
    const auto tete = tete_gpt(m);
    std::copy_n(tete.begin(), std::min(tete.size(), image.size()), image.begin());
    if (m.secours && m.lba_secours < (1ull << 54) && naturel >= 33 * 512 + 17408) {
        const auto queue = queue_gpt(m);
        const std::uint64_t debut = naturel - queue.size();
        for (std::size_t k = 0; k < queue.size() && debut + k < image.size(); ++k) {
            image[debut + k] = queue[k];
        }
    }
    return image;
}

}  // namespace velmora::soutien
