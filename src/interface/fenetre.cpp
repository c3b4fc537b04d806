#include "interface/fenetre.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl2.h"
#include "imgui_impl_opengl3.h"
#include "imgui_internal.h"
#include "interface/interface.hpp"
#include "interface/polices.hpp"
#include "plateforme/bureau.hpp"

namespace velmora::interface {

namespace {

constexpr int largeur_initiale = 700, hauteur_initiale = 610;
// Une entrée se voit en deux images au moins (appui puis relâchement d'un clic) ; ensuite on
// redessine tant que l'image a changé l'état, sans dépasser cette limite par réveil.
constexpr int images_par_entree = 2;
constexpr int images_max_par_reveil = 12;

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
// Une entrée de l'utilisateur est arrivée depuis la dernière image.
std::atomic<bool> g_entree{false};

void marquer() {
    g_entree = true;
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

// Le moteur de rendu d'ImGui : OpenGL 3, ou OpenGL 2 quand le contexte 3.0 est refusé.
struct Rendu {
    bool gl3 = true;
    bool demarrer() const {
        return gl3 ? ImGui_ImplOpenGL3_Init("#version 130") : ImGui_ImplOpenGL2_Init();
    }
    void arreter() const { gl3 ? ImGui_ImplOpenGL3_Shutdown() : ImGui_ImplOpenGL2_Shutdown(); }
    void nouvelle_image() const {
        gl3 ? ImGui_ImplOpenGL3_NewFrame() : ImGui_ImplOpenGL2_NewFrame();
    }
    void dessiner(ImDrawData* d) const {
        gl3 ? ImGui_ImplOpenGL3_RenderDrawData(d) : ImGui_ImplOpenGL2_RenderDrawData(d);
    }
    void refaire_texture_polices() const {
        if (gl3) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        } else {
            ImGui_ImplOpenGL2_DestroyFontsTexture();
            ImGui_ImplOpenGL2_CreateFontsTexture();
        }
    }
};

// Fenêtre à contexte OpenGL 3.0, sinon à contexte classique ; la raison du premier refus
// est gardée quand les deux échouent.
GLFWwindow* creer_fenetre(Rendu& rendu, std::string& raison) {
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);  // taille initiale en points
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Velmora USB");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Velmora USB");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* f =
        glfwCreateWindow(largeur_initiale, hauteur_initiale, "Velmora USB", nullptr, nullptr);
    if (f) return f;
    raison = raison_glfw();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 1);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    f = glfwCreateWindow(largeur_initiale, hauteur_initiale, "Velmora USB", nullptr, nullptr);
    if (f) rendu.gl3 = false;
    return f;
}

float echelle_fenetre(GLFWwindow* f) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(f, &x, &y);
    return x > 0.25f && std::isfinite(x) ? x : 1.0f;
}

// L'échelle de contenu a changé (autre écran, réglage du système) : à suivre avant l'image.
std::atomic<bool> g_echelle_changee{false};
void sur_echelle(GLFWwindow*, float, float) {
    g_echelle_changee = true;
    marquer();
}

// Style, polices et taille minimale pour une échelle ; hors d'une image seulement.
void appliquer_echelle(GLFWwindow* fenetre, Application& app, const Rendu& rendu, float echelle,
                       bool texture) {
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    appliquer_theme(style);
    style.ScaleAllSizes(echelle);
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    app.dessin.polices = charger_polices(*io.Fonts, plateforme::polices_systeme(), echelle);
    app.dessin.echelle = echelle;
    if (texture) rendu.refaire_texture_polices();
    auto points = [&](int n) { return static_cast<int>(std::lround(n * echelle)); };
    glfwSetWindowSizeLimits(fenetre, points(largeur_minimale), points(hauteur_minimale),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
}

constexpr double sans_echeance = std::numeric_limits<double>::infinity();

// Attend une raison de dessiner : un événement, ou l'échéance demandée (en secondes GLFW).
// Vrai pour une entrée ou un réveil, faux pour l'échéance.
bool attendre(double echeance) {
    for (;;) {
        if (echeance == sans_echeance) {
            glfwWaitEvents();  // fenêtre inactive : aucun calcul tant que rien n'arrive
        } else {
            const double reste = echeance - glfwGetTime();
            if (reste <= 0) {
                glfwPollEvents();
                return g_a_dessiner.exchange(false);
            }
            glfwWaitEventsTimeout(reste);
        }
        if (g_a_dessiner.exchange(false)) return true;
        if (glfwGetTime() >= echeance) return false;
    }
}

// Une image : entrées de la coquille, mise à jour, rendu. Vrai quand la fenêtre doit fermer.
bool une_image(GLFWwindow* fenetre, Application& app, const Rendu& rendu, const Pilote& pilote,
               std::optional<std::chrono::milliseconds>& prochaine,
               std::optional<std::chrono::milliseconds>& releve) {
    Cadre cadre;
    cadre.fermeture_demandee = glfwWindowShouldClose(fenetre) != 0;
    cadre.fichiers_deposes = std::move(g_deposes);
    g_deposes.clear();

    rendu.nouvelle_image();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    app.mettre_a_jour(cadre);
    if (pilote) pilote(app, cadre);
    ImGui::Render();

    int l = 0, h = 0;
    glfwGetFramebufferSize(fenetre, &l, &h);
    g_gl.viewport(0, 0, l, h);
    g_gl.effacer_couleur(couleur_panneau.x, couleur_panneau.y, couleur_panneau.z, 1.0f);
    g_gl.effacer(GL_COLOR_BUFFER_BIT);
    rendu.dessiner(ImGui::GetDrawData());
    glfwSwapBuffers(fenetre);

    prochaine = cadre.prochaine_image;
    releve = cadre.prochain_releve;
    if (cadre.fermeture_annulee) glfwSetWindowShouldClose(fenetre, GLFW_FALSE);
    return (cadre.fermeture_demandee && !cadre.fermeture_annulee) || cadre.fermer;
}

// Ce qu'ImGui garde d'une image à l'autre et qui change ce qu'elle dessine.
struct EtatImgui {
    ImGuiID actif = 0, navigation = 0;
    const void* fenetre_navigation = nullptr;
    const void* fenetre_survolee = nullptr;
    bool operator==(const EtatImgui&) const = default;
};

EtatImgui etat_imgui() {
    const ImGuiContext& g = *GImGui;
    return {g.ActiveId, g.NavId, g.NavWindow, g.HoveredWindow};
}

// Un défilement demandé pendant une image (fin d'installation, focus) ne s'applique qu'à la
// suivante : sans elle, la fenêtre inactive le laisserait en attente. Seules comptent les
// fenêtres dessinées à cette image : un dialogue fermé ne ferait pas tourner la boucle.
bool defilement_en_attente() {
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && (w->ScrollTarget.x < FLT_MAX || w->ScrollTarget.y < FLT_MAX)) return true;
    return false;
}

// L'image dessinée croit un bouton de la souris appuyé (ou relâché) alors qu'il ne l'est plus :
// son relâchement n'a pas encore été vu par ImGui.
bool souris_en_retard(GLFWwindow* fenetre) {
    const ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < 3; ++b)
        if (io.MouseDown[b] != (glfwGetMouseButton(fenetre, b) == GLFW_PRESS)) return true;
    return false;
}

double apres(const std::optional<std::chrono::milliseconds>& delai) {
    return delai ? glfwGetTime() + static_cast<double>(delai->count()) / 1000.0 : sans_echeance;
}

void boucle(GLFWwindow* fenetre, Application& app, const Rendu& rendu, const Pilote& pilote) {
    double echeance_image = 0.0, echeance_releve = sans_echeance;
    for (;;) {
        const bool reveil = attendre(std::min(echeance_image, echeance_releve));
        if (!reveil && glfwGetTime() < echeance_image) {
            // Seul le relevé est dû : pas d'image tant que rien de visible n'a changé.
            echeance_releve = apres(std::chrono::milliseconds(100));
            if (!app.relever()) continue;
        }
        g_a_dessiner = false;
        if (g_echelle_changee.exchange(false))
            appliquer_echelle(fenetre, app, rendu, echelle_fenetre(fenetre), true);
        int a_faire = g_entree.exchange(false) ? images_par_entree : 1;
        std::optional<std::chrono::milliseconds> prochaine, releve;
        for (int i = 0; i < images_max_par_reveil && a_faire > 0; ++i) {
            const Instantane avant = app.instantane();
            const EtatImgui imgui_avant = etat_imgui();
            if (une_image(fenetre, app, rendu, pilote, prochaine, releve)) return;
            --a_faire;
            // L'image a pu changer l'état après avoir dessiné l'ancien : on la refait.
            if (app.instantane() != avant || etat_imgui() != imgui_avant)
                a_faire = std::max(a_faire, 1);
            glfwPollEvents();
            if (g_entree.exchange(false)) a_faire = std::max(a_faire, images_par_entree);
            if (g_a_dessiner.exchange(false)) a_faire = std::max(a_faire, 1);
            if (souris_en_retard(fenetre) || defilement_en_attente())
                a_faire = std::max(a_faire, 1);
        }
        if (a_faire > 0) prochaine = std::chrono::milliseconds(0);
        echeance_image = apres(prochaine);
        echeance_releve = apres(releve);
    }
}

}  // namespace

Succes ouvrir_fenetre(Taches taches, std::string chemin_initial, Pilote pilote) {
    if (!glfwInit()) return echec_demarrage(raison_glfw());
    Rendu rendu;
    std::string raison;
    GLFWwindow* fenetre = creer_fenetre(rendu, raison);
    if (!fenetre) {
        glfwTerminate();
        return echec_demarrage(raison);
    }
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
    glfwSetWindowContentScaleCallback(fenetre, sur_echelle);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // aucune configuration enregistrée
    ImGui_ImplGlfw_InitForOpenGL(fenetre, true);
    if (!rendu.demarrer()) {
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(fenetre);
        glfwTerminate();
        return echec_demarrage("moteur de rendu OpenGL indisponible");
    }

    auto reveil = std::make_shared<Reveil>([] {
        marquer();
        glfwPostEmptyEvent();
    });
    {
        Application app(std::move(taches), reveil, std::move(chemin_initial));
        appliquer_echelle(fenetre, app, rendu, echelle_fenetre(fenetre), false);
        app.barre = plateforme::barre_des_taches();
        boucle(fenetre, app, rendu, pilote);
        // Les tâches encore en vol ne doivent plus toucher GLFW une fois arrêté.
        reveil->eteindre();
    }

    rendu.arreter();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(fenetre);
    glfwTerminate();
    return {};
}

Succes lancer_fenetre(const PartiesSysteme& parties) {
    return ouvrir_fenetre(taches_systeme(parties), chemin_par_defaut());
}

}  // namespace velmora::interface
