// Faux arbres sysfs et /proc, pour les parties du noyau Linux : disques USB ou non, partitions,
// montages et échanges, dans un dossier temporaire. Aucun vrai périphérique n'y est lu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disques/linux/noyau.hpp"
#include "soutien/dossier_temporaire.hpp"

namespace velmora::soutien {

struct DisqueFaux {
    std::string nom = "sdb";
    std::string numero = "8:16";
    bool usb = true;
    std::optional<std::string> serie = "4C530001";
    std::string vendeur = "SanDisk ";
    std::string modele = " Ultra   ";
    std::uint64_t secteurs = 31266816;  // de 512 octets
    std::string lecture_seule = "0";
    std::uint32_t secteur = 512;
    std::vector<std::pair<std::string, std::string>> partitions;  // nom, numéro
};

class ArbreNoyau {
  public:
    ArbreNoyau();
    void ajouter(const DisqueFaux& d);
    // `parent` (disque ou partition) porte le périphérique device-mapper `nom`.
    void porteur(const std::string& disque, const std::string& parent, const std::string& nom,
                 const std::string& numero);
    void monter(const std::string& numero, const std::string& point);
    void echanger(const std::string& chemin);
    disques::RacinesNoyau racines() const;
    std::filesystem::path sys() const { return dossier_ / "sys"; }

  private:
    void ecrire_proc() const;
    DossierTemporaire dossier_;
    int ports_ = 0;
    std::vector<std::string> montages_;
    std::vector<std::string> echanges_;
};

}  // namespace velmora::soutien
