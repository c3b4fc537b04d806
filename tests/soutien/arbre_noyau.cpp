#include "soutien/arbre_noyau.hpp"

#include <fstream>

namespace velmora::soutien {

namespace fs = std::filesystem;

namespace {

void ecrire(const fs::path& chemin, const std::string& contenu) {
    fs::create_directories(chemin.parent_path());
    std::ofstream(chemin, std::ios::binary) << contenu;
}

void lier(const fs::path& lien, const fs::path& cible) {
    fs::create_directories(lien.parent_path());
    if (fs::is_symlink(lien)) return;
    fs::create_directory_symlink(fs::relative(cible, lien.parent_path()), lien);
}

// Le noyau échappe les blancs des points de montage en octal.
std::string echapper(const std::string& s) {
    std::string r;
    for (const char c : s) r += c == ' ' ? std::string("\\040") : std::string(1, c);
    return r;
}

}  // namespace

ArbreNoyau::ArbreNoyau() {
    fs::create_directories(sys() / "block");
    fs::create_directories(sys() / "bus" / "usb");
    fs::create_directories(sys() / "bus" / "scsi");
    fs::create_directories(sys() / "bus" / "virtio");
    fs::create_directories(sys() / "class" / "block");
    ecrire_proc();
}

void ArbreNoyau::ajouter(const DisqueFaux& d) {
    const fs::path pci = sys() / "devices" / "pci0000:00";
    fs::path parent;
    if (d.usb) {
        ++ports_;
        // Le concentrateur racine a lui aussi un numéro de série : il ne doit jamais servir.
        const fs::path hub = pci / "0000:00:14.0" / "usb2";
        lier(hub / "subsystem", sys() / "bus" / "usb");
        ecrire(hub / "idVendor", "1d6b\n");
        ecrire(hub / "serial", "0000:00:14.0\n");
        const fs::path cle = hub / ("2-" + std::to_string(ports_));
        lier(cle / "subsystem", sys() / "bus" / "usb");
        ecrire(cle / "idVendor", "0781\n");
        if (d.serie) ecrire(cle / "serial", *d.serie + "\n");
        const fs::path interface = cle / ("2-" + std::to_string(ports_) + ":1.0");
        lier(interface / "subsystem", sys() / "bus" / "usb");
        parent = interface / "host3" / "target3:0:0" / ("3:0:0:" + std::to_string(ports_));
        lier(parent / "subsystem", sys() / "bus" / "scsi");
    } else {
        parent = pci / "0000:00:02.0" / ("virtio" + std::to_string(++ports_));
        lier(parent / "subsystem", sys() / "bus" / "virtio");
    }
    ecrire(parent / "vendor", d.vendeur + "\n");
    ecrire(parent / "model", d.modele + "\n");
    const fs::path bloc = parent / "block" / d.nom;
    ecrire(bloc / "size", std::to_string(d.secteurs) + "\n");
    ecrire(bloc / "ro", d.lecture_seule + "\n");
    ecrire(bloc / "dev", d.numero + "\n");
    ecrire(bloc / "queue" / "logical_block_size", std::to_string(d.secteur) + "\n");
    lier(bloc / "device", parent);
    for (const auto& [nom, numero] : d.partitions) {
        ecrire(bloc / nom / "partition", "1\n");
        ecrire(bloc / nom / "dev", numero + "\n");
        lier(sys() / "class" / "block" / nom, bloc / nom);
    }
    lier(sys() / "block" / d.nom, bloc);
    lier(sys() / "class" / "block" / d.nom, bloc);
}

void ArbreNoyau::porteur(const std::string& disque, const std::string& parent,
                         const std::string& nom, const std::string& numero) {
    const fs::path virtuel = sys() / "devices" / "virtual" / "block" / nom;
    ecrire(virtuel / "dev", numero + "\n");
    ecrire(virtuel / "size", "1000\n");
    ecrire(virtuel / "ro", "0\n");
    if (!fs::exists(sys() / "block" / nom)) {
        lier(sys() / "block" / nom, virtuel);
        lier(sys() / "class" / "block" / nom, virtuel);
    }
    const fs::path bloc = fs::canonical(sys() / "block" / disque);
    const fs::path source = parent == disque ? bloc : bloc / parent;
    lier(source / "holders" / nom, virtuel);
}

void ArbreNoyau::monter(const std::string& numero, const std::string& point) {
    montages_.push_back(std::to_string(30 + montages_.size()) + " 1 " + numero + " / " +
                        echapper(point) + " rw,relatime shared:1 - vfat /dev/x rw");
    ecrire_proc();
}

void ArbreNoyau::echanger(const std::string& chemin) {
    echanges_.push_back(chemin + "                               partition\t8388604\t\t0\t\t-2");
    ecrire_proc();
}

void ArbreNoyau::ecrire_proc() const {
    std::string mountinfo = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n";
    for (const auto& m : montages_) mountinfo += m + "\n";
    ecrire(dossier_ / "proc" / "self" / "mountinfo", mountinfo);
    std::string swaps = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    for (const auto& e : echanges_) swaps += e + "\n";
    ecrire(dossier_ / "proc" / "swaps", swaps);
}

disques::RacinesNoyau ArbreNoyau::racines() const {
    return {sys(), dossier_ / "proc"};
}

}  // namespace velmora::soutien
