# Dear ImGui 1.86 (moteurs GLFW, OpenGL 3 et OpenGL 2) et GLFW 3.3 : cible `velmora_boite_a_outils`.
# Linux : paquets de Debian. Windows : sources Debian compilées ici, liées en statique.
if(WIN32)
    set(VELMORA_CACHE_SOURCES "${CMAKE_SOURCE_DIR}/.cache/sources" CACHE PATH
        "Sources Debian d'ImGui et de GLFW")
    # La configuration ne fait que constater : scripts/dependances.sh va chercher ces sources.
    file(GLOB dossier_imgui LIST_DIRECTORIES true ${VELMORA_CACHE_SOURCES}/imgui-*/imgui.cpp)
    file(GLOB dossier_glfw LIST_DIRECTORIES true ${VELMORA_CACHE_SOURCES}/glfw3-*/CMakeLists.txt)
    # L'espace en tête : CMake ne coupe pas la ligne.
    if(NOT dossier_imgui OR NOT dossier_glfw)
        message(FATAL_ERROR " Sources d’ImGui et de GLFW absentes de ${VELMORA_CACHE_SOURCES} : lance « bash scripts/dependances.sh ».")
    endif()
    list(TRANSFORM dossier_imgui REPLACE "/imgui.cpp$" "")
    list(TRANSFORM dossier_glfw REPLACE "/CMakeLists.txt$" "")
    list(GET dossier_imgui 0 dossier_imgui)
    list(GET dossier_glfw 0 dossier_glfw)

    set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
    set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
    set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
    set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
    set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
    add_subdirectory(${dossier_glfw} ${CMAKE_BINARY_DIR}/glfw EXCLUDE_FROM_ALL)
    # Ces sources ne sont pas à nous : leurs avertissements ne nous concernent pas.
    target_compile_options(glfw PRIVATE -w)

    add_library(imgui STATIC
        ${dossier_imgui}/imgui.cpp
        ${dossier_imgui}/imgui_draw.cpp
        ${dossier_imgui}/imgui_tables.cpp
        ${dossier_imgui}/imgui_widgets.cpp
        ${dossier_imgui}/misc/cpp/imgui_stdlib.cpp
        ${dossier_imgui}/backends/imgui_impl_glfw.cpp
        ${dossier_imgui}/backends/imgui_impl_opengl2.cpp
        ${dossier_imgui}/backends/imgui_impl_opengl3.cpp
        ${PROJECT_SOURCE_DIR}/src/interface/windows/opengl/opengl_par_glfw.cpp)
    target_include_directories(imgui SYSTEM PUBLIC
        ${dossier_imgui} ${dossier_imgui}/backends ${dossier_imgui}/misc/cpp)
    target_compile_options(imgui PRIVATE -w)
    # Pas d'opengl32 au lien : GLFW et le chargeur d'ImGui la chargent à l'exécution, et la
    # table d'importation ne nomme que des DLL que Windows prend toujours dans le dossier système.
    target_link_libraries(imgui PUBLIC glfw imm32 gdi32)

    add_library(velmora_boite_a_outils INTERFACE)
    target_link_libraries(velmora_boite_a_outils INTERFACE imgui glfw)
else()
    find_package(OpenGL REQUIRED)
    find_package(glfw3 3.3 REQUIRED)
    find_library(IMGUI_BIBLIOTHEQUE libimgui.a REQUIRED)
    # ImGui de Debian prend stb_truetype et stb_rect_pack dans libstb (lien statique).
    find_library(STB_BIBLIOTHEQUE NAMES libstb.a stb REQUIRED)
    find_path(IMGUI_ENTETES imgui.h PATH_SUFFIXES imgui REQUIRED)
    # Le paquet de Debian fournit ses moteurs dans libimgui.a.
    add_library(velmora_boite_a_outils INTERFACE)
    target_include_directories(velmora_boite_a_outils SYSTEM INTERFACE
        ${IMGUI_ENTETES} ${IMGUI_ENTETES}/backends)
    target_link_libraries(velmora_boite_a_outils INTERFACE
        ${IMGUI_BIBLIOTHEQUE} ${STB_BIBLIOTHEQUE} glfw OpenGL::GL ${CMAKE_DL_LIBS})
endif()
