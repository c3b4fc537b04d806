#include "soutien/archives.hpp"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "plateforme/sha256.hpp"

namespace velmora::soutien {

namespace {

void compresser_membre(std::span<const std::uint8_t> donnees, int niveau,
                       std::vector<std::uint8_t>& sortie) {
    z_stream z{};
    if (deflateInit2(&z, niveau, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    z.next_in = const_cast<Bytef*>(donnees.data());
    z.avail_in = static_cast<uInt>(donnees.size());
    std::uint8_t tampon[65536];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        z.next_out = tampon;
        z.avail_out = sizeof tampon;
        r = deflate(&z, Z_FINISH);
        if (r == Z_STREAM_ERROR) throw std::runtime_error("deflate");
        sortie.insert(sortie.end(), tampon, tampon + (sizeof tampon - z.avail_out));
    }
    deflateEnd(&z);
}

}  // namespace

std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> donnees, int membres, int niveau) {
    std::vector<std::uint8_t> sortie;
    const std::size_t part = donnees.size() / static_cast<std::size_t>(membres);
    for (int i = 0; i < membres; ++i) {
        const std::size_t debut = part * static_cast<std::size_t>(i);
        const std::size_t n = i + 1 == membres ? donnees.size() - debut : part;
        compresser_membre(donnees.subspan(debut, n), niveau, sortie);
    }
    return sortie;
}

std::string sha256_hex(std::span<const std::uint8_t> donnees) {
    plateforme::Sha256 sha;
    sha.ajouter(donnees);
    return hexadecimal(sha.finir());
}

std::string hexadecimal(std::span<const std::uint8_t> octets) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string texte;
    for (const auto o : octets) {
        texte += chiffres[o >> 4];
        texte += chiffres[o & 0xF];
    }
    return texte;
}

std::string texte_somme(std::string_view somme_hex, std::string_view nom, FormeSomme forme) {
    std::string somme(somme_hex);
    switch (forme) {
        case FormeSomme::deux_espaces:
            return somme + "  " + std::string(nom) + "\n";
        case FormeSomme::etoile:
            return somme + " *" + std::string(nom) + "\n";
        case FormeSomme::majuscules:
            for (char& c : somme) {
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            }
            return somme + "  " + std::string(nom) + "\n";
        case FormeSomme::crlf:
            return somme + "  " + std::string(nom) + "\r\n";
    }
    return somme;
}

void ecrire_fichier(const std::filesystem::path& chemin, std::span<const std::uint8_t> octets) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(octets.data()),
            static_cast<std::streamsize>(octets.size()));
    if (!f) throw std::runtime_error("écriture de " + chemin.string());
}

void ecrire_fichier(const std::filesystem::path& chemin, std::string_view texte) {
    ecrire_fichier(chemin,
                   std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
}

std::vector<std::uint8_t> lire_fichier(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

ChaineSysteme chaine_systeme(const std::filesystem::path& chemin) {
    const auto u8 = chemin.u8string();
    return ChaineSysteme{std::string(u8.begin(), u8.end())};
}

ArchiveTest ecrire_archive(const std::filesystem::path& dossier, std::vector<std::uint8_t> image,
                           int membres, std::string nom, FormeSomme forme) {
    ArchiveTest a;
    a.chemin = dossier / nom;
    a.image = std::move(image);
    a.gz = gzip(a.image, membres);
    ecrire_fichier(a.chemin, a.gz);
    ecrire_fichier(a.somme(), texte_somme(sha256_hex(a.gz), nom, forme));
    return a;
}

ArchiveTest ecrire_archive(const std::filesystem::path& dossier, const ModeleImage& modele,
                           int membres, std::string nom) {
    return ecrire_archive(dossier, fabriquer_image(modele), membres, std::move(nom));
}

}  // namespace velmora::soutien
