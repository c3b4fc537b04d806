// Programme d'essai : la vraie fenêtre et le vrai inventaire (que le faux powershell.exe
// nourrit), avec une installation factice ; il mène la fenêtre dans un état donné, crée le
// fichier témoin quand l'état est affiché, et s'arrête quand le témoin a disparu.
// Usage : velmora-essai-fenetre ETAT TEMOIN
// ETAT : listage, pret, confirmation, installation, termine, echec.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "disques/disques.hpp"
#include "interface/fenetre.hpp"

namespace {

using namespace velmora;
using namespace velmora::interface;
namespace fs = std::filesystem;

void dormir_toujours() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

Taches taches(const std::string& etat) {
    Taches t;
    t.inventaire = [] { return disques::lister_disques(); };
    t.selecteur = [] { return ResultatSelecteur(std::optional<std::string>()); };
    t.installation = [etat](ChaineSysteme, disques::Disque, std::string,
                            Emetteur<installateur::Evenement> e) {
        e.envoyer(installateur::Progression{"Écriture de l’image sur la clé", 0.42f});
        if (etat == "termine") e.envoyer(installateur::Termine{});
        if (etat == "echec")
            e.envoyer(installateur::Refuse{
                "Les droits administrateur n’ont pas été accordés. Sur Linux, vérifie que "
                "PolicyKit est disponible."});
        if (etat == "installation") dormir_toujours();
    };
    return t;
}

// Amène l'application dans l'état voulu, puis tient le témoin.
class Meneur {
  public:
    Meneur(std::string etat, fs::path temoin)
        : etat_(std::move(etat)), temoin_(std::move(temoin)) {}

    void operator()(Application& app, Cadre& cadre) {
        cadre.image_dans(std::chrono::milliseconds(100));
        if (etat_ != "listage" && !avance(app)) return;
        if (++images_stables_ == 10) std::ofstream(temoin_) << etat_ << '\n';
        if (images_stables_ > 10 && !fs::exists(temoin_)) {
            if (app.installation_en_cours()) std::_Exit(0);  // la fermeture serait refusée
            cadre.fermeture_demandee = true;
        }
    }

  private:
    // Vrai quand l'état voulu est atteint.
    bool avance(Application& app) {
        if (app.inventaire) return false;
        if (!fait_) {
            fait_ = true;
            for (const auto& d : app.liste_disques)
                if (d.secteur == 512 && !app.selection) app.selection = d;
            if (!app.selection) {
                std::cerr << "Aucune clé de 512 octets par secteur dans l’inventaire.\n";
                std::_Exit(1);
            }
            const disques::Disque cle = *app.selection;
            app.texte_confirmation = cle.identifiant;
            if (etat_ == "confirmation")
                app.confirmation_ouverte = true;
            else if (etat_ != "pret")
                app.lancer_installation(cle);
        }
        if (etat_ == "termine") return app.installee;
        if (etat_ == "echec") return app.erreur.has_value();
        if (etat_ == "installation")
            return app.avancement && app.avancement->first != attente_droits;
        return true;
    }

    std::string etat_;
    fs::path temoin_;
    bool fait_ = false;
    int images_stables_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // L'inventaire vient du faux powershell.exe, sur tous les systèmes.
    plateforme::choisir_moteur(plateforme::Moteur::powershell);
    if (argc != 3) {
        std::cerr << "Usage : velmora-essai-fenetre ETAT TEMOIN\n";
        return 2;
    }
    const std::string etat = argv[1];
    const std::string chemin = fs::path::preferred_separator == '\\'
                                   ? "C:\\Users\\Camille\\Téléchargements\\velmora-amd64.img.gz"
                                   : "/home/camille/Téléchargements/velmora-amd64.img.gz";
    auto r = ouvrir_fenetre(taches(etat), chemin, Meneur(etat, argv[2]));
    if (!r) {
        std::cerr << r.message() << '\n';
        return 1;
    }
    return 0;
}
