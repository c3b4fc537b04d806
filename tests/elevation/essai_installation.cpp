// Programme d'essai, côté fenêtre, pour l'essai de bout en bout dans une machine virtuelle :
// l'inventaire du système, la clé retrouvée par son identifiant et confirmée avec lui, puis la
// même tâche d'installation que la fenêtre (canal, lancement, suivi). Un événement par ligne ;
// 0 sur « Termine », 1 sinon. Jamais livré.
// Usage : velmora-essai-installation IMAGE.img.gz IDENTIFIANT [CHEMIN_VELMORA_USB]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "disques/linux/noyau.hpp"
#include "elevation/elevation.hpp"
#include "elevation/linux/lanceur.hpp"

namespace {

using namespace velmora;

void afficher(const installateur::Evenement& e) {
    if (const auto* p = std::get_if<installateur::Progression>(&e)) {
        std::printf("Progression %.4f %s\n", p->fraction, p->libelle.c_str());
    } else if (std::holds_alternative<installateur::Termine>(e)) {
        std::printf("Termine\n");
    } else {
        std::printf("Refuse %s\n", std::get<installateur::Refuse>(e).message.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "Usage : velmora-essai-installation IMAGE.img.gz IDENTIFIANT "
                     "[CHEMIN_VELMORA_USB]\n";
        return 2;
    }
    disques::SourceNoyau source;
    auto disques = source.lister();
    if (!disques) {
        std::printf("Refuse %s\n", disques.message().c_str());
        return 1;
    }
    const std::string identifiant = argv[2];
    const disques::Disque* cle = nullptr;
    for (const auto& d : *disques) {
        if (d.identifiant == identifiant) cle = &d;
    }
    if (cle == nullptr) {
        std::printf("Refuse %s absent de l’inventaire\n", identifiant.c_str());
        return 1;
    }
    elevation::ReglagesLancement reglages;
    if (argc == 4) reglages.executable = depuis_utf8(std::filesystem::absolute(argv[3]).string());

    auto [emetteur, recepteur] = creer_file_messages<installateur::Evenement>();
    // Comme la fenêtre : le refus du lancement lui-même devient l'événement final.
    std::thread fil([&, e = std::move(emetteur)]() mutable {
        auto fait = elevation::lancer_installateur(depuis_utf8(argv[1]), *cle, identifiant, e,
                                                   elevation::lanceur_linux(), reglages);
        if (!fait) e.envoyer(installateur::Refuse{fait.message()});
    });
    bool termine = false;
    std::optional<installateur::Evenement> e;
    for (EtatPrise etat; (etat = recepteur.prendre(e)) != EtatPrise::ferme;) {
        if (etat == EtatPrise::vide) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        afficher(*e);
        termine = std::holds_alternative<installateur::Termine>(*e);
    }
    fil.join();
    return termine ? 0 : 1;
}
