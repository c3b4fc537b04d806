// Windows : les fonctions OpenGL 1.1 qu'appelle le moteur OpenGL 2 d'ImGui passent par le
// chargeur de GLFW (opengl32.dll du dossier système, chargée à l'exécution) et non par la table
// d'importation. Définir les pointeurs __imp_ qu'appelle ce code écarte opengl32 du lien.
#include <GLFW/glfw3.h>

namespace {

template <class F, const char* Nom>
struct Appel;

template <class R, class... A, const char* Nom>
struct Appel<R (*)(A...), Nom> {
    static R APIENTRY appeler(A... a) {
        // Le contexte existe déjà quand le moteur dessine : la fonction est prise une fois.
        static const auto f = reinterpret_cast<R(APIENTRY*)(A...)>(glfwGetProcAddress(Nom));
        return f(a...);
    }
};

}  // namespace

#define VELMORA_GL(nom)                \
    namespace {                        \
    constexpr char nom_##nom[] = #nom; \
    }                                  \
    extern "C" void* __imp_##nom;      \
    void* __imp_##nom = reinterpret_cast<void*>(&Appel<decltype(&nom), nom_##nom>::appeler);

VELMORA_GL(glBindTexture)
VELMORA_GL(glBlendFunc)
VELMORA_GL(glColorPointer)
VELMORA_GL(glDeleteTextures)
VELMORA_GL(glDisable)
VELMORA_GL(glDisableClientState)
VELMORA_GL(glDrawElements)
VELMORA_GL(glEnable)
VELMORA_GL(glEnableClientState)
VELMORA_GL(glGenTextures)
VELMORA_GL(glGetIntegerv)
VELMORA_GL(glGetTexEnviv)
VELMORA_GL(glLoadIdentity)
VELMORA_GL(glMatrixMode)
VELMORA_GL(glOrtho)
VELMORA_GL(glPixelStorei)
VELMORA_GL(glPolygonMode)
VELMORA_GL(glPopAttrib)
VELMORA_GL(glPopMatrix)
VELMORA_GL(glPushAttrib)
VELMORA_GL(glPushMatrix)
VELMORA_GL(glScissor)
VELMORA_GL(glShadeModel)
VELMORA_GL(glTexCoordPointer)
VELMORA_GL(glTexEnvi)
VELMORA_GL(glTexImage2D)
VELMORA_GL(glTexParameteri)
VELMORA_GL(glVertexPointer)
VELMORA_GL(glViewport)
