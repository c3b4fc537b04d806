#include "interface/fenetre.hpp"

#include <GLFW/glfw3.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "interface/interface.hpp"
#include "interface/polices.hpp"

namespace velmora::interface {

namespace {

constexpr int largeur_initiale = 700, hauteur_initiale = 610;
constexpr int largeur_minimale = 470, hauteur_minimale = 475;
// ImGui a parfois besoin d'une seconde image pour qu'un clic ou une frappe s'affiche.
constexpr int images_par_reveil = 2;

// OpenGL par le chargeur de GLFW, jamais par la table d'importation : opengl32.dll ne vient
// alors que du dossier système.
struct FonctionsGl {
    decltype(&glViewport) viewport = nullptr;
    decltype(&glClearColor) effacer_couleur = nullptr;
    decltype(&glClear) effacer = nullptr;
};
FonctionsGl g_gl;

template <class F>
F fonction_gl(const char* nom) {
    return reinterpret_cast<F>(glfwGetProcAddress(nom));
}

std::string raison_glfw() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description ? description : "raison inconnue";
}

Echec echec_demarrage(const std::string& raison) {
    return echec("L’interface n’a pas pu démarrer (" + raison + ").");
}

// Fichiers déposés depuis la dernière image, pris par la suivante.
std::vector<std::optional<ChaineSysteme>> g_deposes;

// Un réveil sans entrée, sans demande d'une tâche et sans échéance ne redessine rien :
// Wine réveille la boucle d'attente sans raison visible toutes les 400 ms environ.
std::atomic<bool> g_a_dessiner{true};

void marquer() {
    g_a_dessiner = true;
}
void sur_position(GLFWwindow*, double, double) {
    marquer();
}
void sur_bouton(GLFWwindow*, int, int, int) {
    marquer();
}
void sur_molette(GLFWwindow*, double, double) {
    marquer();
}
void sur_touche(GLFWwindow*, int, int, int, int) {
    marquer();
}
void sur_caractere(GLFWwindow*, unsigned int) {
    marquer();
}
void sur_focus(GLFWwindow*, int) {
    marquer();
}
void sur_entree(GLFWwindow*, int) {
    marquer();
}
void sur_taille(GLFWwindow*, int, int) {
    marquer();
}
void sur_fenetre(GLFWwindow*) {
    marquer();
}

void surveiller(GLFWwindow* f) {
    // Posés avant le moteur GLFW d'ImGui, qui les appelle ensuite à la suite des siens.
    glfwSetCursorPosCallback(f, sur_position);
    glfwSetMouseButtonCallback(f, sur_bouton);
    glfwSetScrollCallback(f, sur_molette);
    glfwSetKeyCallback(f, sur_touche);
    glfwSetCharCallback(f, sur_caractere);
    glfwSetWindowFocusCallback(f, sur_focus);
    glfwSetCursorEnterCallback(f, sur_entree);
    glfwSetWindowSizeCallback(f, sur_taille);
    glfwSetFramebufferSizeCallback(f, sur_taille);
    glfwSetWindowRefreshCallback(f, sur_fenetre);
    glfwSetWindowCloseCallback(f, sur_fenetre);
}

void sur_depot(GLFWwindow*, int nombre, const char** chemins) {
    marquer();
    for (int i = 0; i < nombre; ++i) {
        if (chemins[i])
            g_deposes.push_back(depuis_utf8(chemins[i]));
        else
            g_deposes.push_back(std::nullopt);
    }
}

float echelle_ecran() {
    float x = 1.0f, y = 1.0f;
    if (GLFWmonitor* ecran = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(ecran, &x, &y);
    return x > 0.5f ? x : 1.0f;
}

constexpr double sans_echeance = std::numeric_limits<double>::infinity();

// Attend une raison de dessiner : un événement, ou l'échéance demandée (en secondes GLFW).
void attendre(double echeance) {
    for (;;) {
        if (echeance == sans_echeance) {
            glfwWaitEvents();  // fenêtre inactive : aucun calcul tant que rien n'arrive
        } else {
            const double reste = echeance - glfwGetTime();
            if (reste <= 0) {
                glfwPollEvents();
                return;
            }
            glfwWaitEventsTimeout(reste);
        }
        if (g_a_dessiner.exchange(false)) return;
        if (glfwGetTime() >= echeance) return;
    }
}

// Une image : entrées de la coquille, mise à jour, rendu. Vrai quand la fenêtre doit fermer.
bool une_image(GLFWwindow* fenetre, Application& app, const Pilote& pilote,
               std::optional<std::chrono::milliseconds>& prochaine) {
    Cadre cadre;
    cadre.fermeture_demandee = glfwWindowShouldClose(fenetre) != 0;
    cadre.fichiers_deposes = std::move(g_deposes);
    g_deposes.clear();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    if (pilote) pilote(app, cadre);
    app.mettre_a_jour(cadre);
    ImGui::Render();

    int l = 0, h = 0;
    glfwGetFramebufferSize(fenetre, &l, &h);
    g_gl.viewport(0, 0, l, h);
    g_gl.effacer_couleur(couleur_panneau.x, couleur_panneau.y, couleur_panneau.z, 1.0f);
    g_gl.effacer(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(fenetre);

    prochaine = cadre.prochaine_image;
    if (cadre.fermeture_annulee) glfwSetWindowShouldClose(fenetre, GLFW_FALSE);
    return cadre.fermeture_demandee && !cadre.fermeture_annulee;
}

void boucle(GLFWwindow* fenetre, Application& app, const Pilote& pilote) {
    double echeance = 0.0;
    for (;;) {
        attendre(echeance);
        g_a_dessiner = false;
        std::optional<std::chrono::milliseconds> prochaine;
        for (int i = 0; i < images_par_reveil; ++i)
            if (une_image(fenetre, app, pilote, prochaine)) return;
        echeance = prochaine ? glfwGetTime() + static_cast<double>(prochaine->count()) / 1000.0
                             : sans_echeance;
    }
}

}  // namespace

Succes ouvrir_fenetre(Taches taches, std::string chemin_initial, Pilote pilote) {
    if (!glfwInit()) return echec_demarrage(raison_glfw());
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Velmora USB");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Velmora USB");
    const float echelle = echelle_ecran();
    auto points = [&](int n) { return static_cast<int>(std::lround(n * echelle)); };
    GLFWwindow* fenetre = glfwCreateWindow(points(largeur_initiale), points(hauteur_initiale),
                                           "Velmora USB", nullptr, nullptr);
    if (!fenetre) {
        const std::string raison = raison_glfw();
        glfwTerminate();
        return echec_demarrage(raison);
    }
    glfwSetWindowSizeLimits(fenetre, points(largeur_minimale), points(hauteur_minimale),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
    glfwMakeContextCurrent(fenetre);
    g_gl = {fonction_gl<decltype(g_gl.viewport)>("glViewport"),
            fonction_gl<decltype(g_gl.effacer_couleur)>("glClearColor"),
            fonction_gl<decltype(g_gl.effacer)>("glClear")};
    if (!g_gl.viewport || !g_gl.effacer_couleur || !g_gl.effacer) {
        glfwDestroyWindow(fenetre);
        glfwTerminate();
        return echec_demarrage("fonctions OpenGL introuvables");
    }
    glfwSwapInterval(1);
    glfwSetDropCallback(fenetre, sur_depot);
    surveiller(fenetre);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // aucune configuration enregistrée
    appliquer_theme(ImGui::GetStyle());
    ImGui::GetStyle().ScaleAllSizes(echelle);
    const Polices polices = charger_polices(*io.Fonts, plateforme::polices_systeme(), echelle);
    ImGui_ImplGlfw_InitForOpenGL(fenetre, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    auto reveil = std::make_shared<Reveil>([] {
        marquer();
        glfwPostEmptyEvent();
    });
    {
        Application app(std::move(taches), reveil, std::move(chemin_initial));
        app.dessin.polices = polices;
        boucle(fenetre, app, pilote);
        // Les tâches encore en vol ne doivent plus toucher GLFW une fois arrêté.
        reveil->eteindre();
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(fenetre);
    glfwTerminate();
    return {};
}

Succes lancer_fenetre() {
    return ouvrir_fenetre(taches_systeme(), chemin_par_defaut());
}

}  // namespace velmora::interface
