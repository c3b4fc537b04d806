// Programme d'essai : la vraie fenêtre et le vrai inventaire (que le faux powershell.exe
// nourrit), avec une installation factice. Il ne touche jamais à l'état : le script de
// captures le mène par de vrais clics et de vraies frappes. Après chaque image, il écrit la
// disposition des éléments dessinés dans DOSSIER/disposition, pour que le script sache où
// cliquer et où regarder.
// L'installation factice n° N avance de 30 à 42 % en 1,5 s (rien quand le fichier
// DOSSIER/sans-progression existe), attend le fichier DOSSIER/suite-N, puis se termine par un
// refus (N impair) ou un succès (N pair) ; annulée avant, par le refus d'une installation
// annulée. Les disques « branchés » sont les entrées de DOSSIER/blocs.
// Avec VELMORA_ESSAI_PROGRESSION dans l'environnement (banc de la fenêtre), l'installation part
// seule sur la première clé dès la liste reçue et avance d'un pour cent toutes les 300 ms,
// comme une écriture d'environ 1 Go sur une clé à 30 Mo/s.
// Avec VELMORA_ESSAI_MINIMALE, la fenêtre prend sa taille minimale dès la première image.
// Usage : velmora-essai-fenetre DOSSIER
#include <GLFW/glfw3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "disques/windows/powershell.hpp"
#include "elevation/elevation.hpp"
#include "image/image.hpp"
#include "interface/fenetre.hpp"
#include "plateforme/branchements.hpp"

namespace {

using namespace velmora;
using namespace velmora::interface;
namespace fs = std::filesystem;

const bool progression_continue = std::getenv("VELMORA_ESSAI_PROGRESSION") != nullptr;
const bool taille_minimale = std::getenv("VELMORA_ESSAI_MINIMALE") != nullptr;

// Avance sans fin, jusqu'à ce que la fenêtre soit fermée.
void progresser(Emetteur<installateur::Evenement>& e) {
    for (int i = 0;; i = (i + 1) % 100) {
        e.envoyer(installateur::Progression{"Écriture de l’image", static_cast<float>(i) / 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

Taches taches(const fs::path& dossier) {
    Taches t;
    t.inventaire = [] { return disques::lister_disques(); };
    t.selecteur = [] { return ResultatSelecteur(std::optional<std::string>()); };
    t.constat_chemin = [](ChaineSysteme chemin) { return constater_chemin(chemin); };
    auto compte = std::make_shared<std::atomic<int>>(0);
    t.installation = [dossier, compte](ChaineSysteme, disques::Disque, std::string,
                                       Emetteur<installateur::Evenement> e, PartAnnulation a) {
        const int n = ++*compte;
        if (progression_continue) progresser(e);
        // Sans progression : l'attente des droits, que rien ne vient finir.
        const bool ecriture = !fs::exists(dossier / "sans-progression");
        // De 30 à 42 % en 1,5 s sur une image de 1 Go : de quoi mesurer un débit de 80 Mo/s.
        for (int i = 0; ecriture && i <= 6; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            e.envoyer(installateur::Progression{std::string(image::libelle_ecriture),
                                                0.30f + 0.02f * static_cast<float>(i),
                                                1'000'000'000});
        }
        const fs::path suite = dossier / ("suite-" + std::to_string(n));
        while (!fs::exists(suite)) {
            if (a && a->demandee()) {
                std::string refus(elevation::message_installation_annulee);
                if (ecriture) refus += elevation::suffixe_annulation_ecriture;
                e.envoyer(installateur::Refuse{refus});
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (n % 2 == 1)
            e.envoyer(installateur::Refuse{
                "Les droits administrateur n’ont pas été accordés. Sur Linux, vérifie que "
                "PolicyKit est disponible."});
        else
            e.envoyer(installateur::Termine{});
    };
    t.ejection = [](disques::Disque) {
        return ResultatEjection(std::string("Clé éjectée : tu peux la retirer."));
    };
    // Le vrai relevé, sur un dossier que le script remplit à la place de /sys/block.
    const fs::path blocs = dossier / "blocs";
    std::error_code ec;
    fs::create_directories(blocs, ec);
    const auto u8 = blocs.u8string();
    const ChaineSysteme chemin_blocs = depuis_utf8(std::string(u8.begin(), u8.end()));
    t.surveillance = [chemin_blocs](std::function<void()> signaler) {
        return plateforme::surveiller_dossier(chemin_blocs, std::chrono::milliseconds(200),
                                              std::move(signaler));
    };
    return t;
}

const char* genre(Genre g) {
    switch (g) {
        case Genre::texte:
            return "texte";
        case Genre::bouton:
            return "bouton";
        case Genre::selectionnable:
            return "ligne";
        case Genre::champ:
            return "champ";
        case Genre::roue:
            return "roue";
        case Genre::barre:
            return "barre";
        case Genre::separateur:
            return "separateur";
    }
    return "?";
}

// Observe sans rien changer : note ce que l'image précédente a dessiné.
class Observateur {
  public:
    explicit Observateur(fs::path dossier) : dossier_(std::move(dossier)) {}

    void operator()(Application& app, Cadre&) {
        // Le pilote tourne dans le fil de la fenêtre, son contexte courant.
        if (taille_minimale && !reduite_) {
            reduite_ = true;
            auto points = [&](int n) {
                return static_cast<int>(std::lround(n * app.dessin.echelle));
            };
            glfwSetWindowSize(glfwGetCurrentContext(), points(largeur_minimale),
                              points(hauteur_minimale));
        }
        if (progression_continue && !lance_ && !app.liste_disques.empty()) {
            lance_ = true;
            app.selection = app.liste_disques.front();
            app.texte_confirmation = app.selection->identifiant;
            app.lancer_installation(*app.selection);
        }
        if (app.dessin.enregistreur) ecrire(app);
        enregistreur_.elements.clear();
        app.dessin.enregistreur = &enregistreur_;
    }

  private:
    void ecrire(const Application& app) {
        const fs::path temporaire = dossier_ / "disposition.tmp";
        {
            std::ofstream f(temporaire);
            const ImVec2 taille = ImGui::GetIO().DisplaySize;
            f << "fenetre\t" << taille.x << '\t' << taille.y << '\t' << app.dessin.echelle << '\t'
              << ImGui::GetTextLineHeight() << '\n';
            for (const auto& e : enregistreur_.elements)
                f << genre(e.genre) << '\t' << e.libelle << '\t' << e.min.x << '\t' << e.min.y
                  << '\t' << e.max.x << '\t' << e.max.y << '\t' << e.actif << e.selectionne << '\n';
        }
        std::error_code ec;
        fs::rename(temporaire, dossier_ / "disposition", ec);
    }

    fs::path dossier_;
    Enregistreur enregistreur_;
    bool lance_ = false;
    bool reduite_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage : velmora-essai-fenetre DOSSIER\n";
        return 2;
    }
    const fs::path dossier = fs::u8path(argv[1]);
    // Une image et sa somme, vraies pour le contrôle du chemin (leur contenu n'est jamais lu),
    // et une image sans somme : DOSSIER/Téléchargements/velmora-amd64.img.gz, sans-somme.img.gz.
    const fs::path telechargements = dossier / fs::u8path("Téléchargements");
    fs::create_directories(telechargements);
    std::ofstream(telechargements / "velmora-amd64.img.gz") << "archive";
    std::ofstream(telechargements / "velmora-amd64.img.gz.sha256") << "0 velmora-amd64.img.gz\n";
    std::ofstream(dossier / "sans-somme.img.gz") << "archive";
    const auto u8 = (telechargements / "velmora-amd64.img.gz").u8string();
    const std::string chemin(u8.begin(), u8.end());
    auto r = ouvrir_fenetre(taches(dossier), chemin, Observateur(dossier));
    if (!r) {
        std::cerr << r.message() << '\n';
        return 1;
    }
    return 0;
}
