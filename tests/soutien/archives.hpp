// Archives gzip et sommes .sha256 pour les tests, en mémoire et sur disque.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/texte.hpp"
#include "soutien/modele_gpt.hpp"

namespace velmora::soutien {

// Le flux gzip de `donnees`, coupé en `membres` membres qui se suivent.
std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> donnees, int membres = 1,
                               int niveau = 6);

std::string sha256_hex(std::span<const std::uint8_t> donnees);
std::string hexadecimal(std::span<const std::uint8_t> octets);

// Les formes usuelles d'une somme .sha256.
enum class FormeSomme {
    deux_espaces,  // "somme  nom\n"
    etoile,        // "somme *nom\n"
    majuscules,    // somme en capitales, "  nom\n"
    crlf,          // "somme  nom\r\n"
};
std::string texte_somme(std::string_view somme_hex, std::string_view nom, FormeSomme forme);

void ecrire_fichier(const std::filesystem::path& chemin, std::span<const std::uint8_t> octets);
void ecrire_fichier(const std::filesystem::path& chemin, std::string_view texte);
std::vector<std::uint8_t> lire_fichier(const std::filesystem::path& chemin);

// Le chemin tel que la couche plateforme le reçoit (octets ou WTF-8).
ChaineSysteme chaine_systeme(const std::filesystem::path& chemin);

struct ArchiveTest {
    std::filesystem::path chemin;  // l'archive .img.gz ; sa somme est à côté
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> gz;
    ChaineSysteme systeme() const { return chaine_systeme(chemin); }
    std::filesystem::path somme() const { return std::filesystem::path(chemin) += ".sha256"; }
};

// Archive de `image` dans `dossier`, avec sa somme de forme `forme`.
ArchiveTest ecrire_archive(const std::filesystem::path& dossier, std::vector<std::uint8_t> image,
                           int membres = 1, std::string nom = "velmora-amd64.img.gz",
                           FormeSomme forme = FormeSomme::deux_espaces);
// Idem pour l'image du modèle.
ArchiveTest ecrire_archive(const std::filesystem::path& dossier, const ModeleImage& modele,
                           int membres = 1, std::string nom = "velmora-amd64.img.gz");

}  // namespace velmora::soutien
