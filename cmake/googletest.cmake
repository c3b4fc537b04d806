# GoogleTest de Debian : bibliothèque installée pour Linux, sources compilées pour Windows.
if(WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Les sources de GoogleTest ne sont pas à nous : pas d'avertissements pour elles.
    foreach(cible gtest gtest_main)
        target_compile_options(${cible} PRIVATE -w)
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()

# Un exécutable de tests par dossier, fait de ses *_test.cpp ; sous Wine par l'émulateur de CMake.
function(velmora_tests nom)
    cmake_parse_arguments(T "" "" "LIENS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    # Les parties du noyau Linux (faux arbres, faux programmes en shell) n'existent pas sous
    # Windows ; les parties PowerShell sont essayées partout, contre le faux powershell.exe. Ce
    # qui ne parle qu'au système Windows lui-même (ses codes d'erreur, son accès aux disques)
    # n'existe que là.
    if(WIN32)
        list(FILTER sources EXCLUDE REGEX "_linux_test\\.cpp$")
    else()
        list(FILTER sources EXCLUDE REGEX "_windows_test\\.cpp$")
    endif()
    add_executable(${nom} ${sources})
    target_link_libraries(${nom} PRIVATE ${T_LIENS} velmora_soutien GTest::gtest GTest::gtest_main)
    add_test(NAME ${nom} COMMAND ${nom})
endfunction()

# Les bibliothèques des parties propres à un système du module `nom` que la construction fait.
function(velmora_parties variable nom)
    set(liste)
    foreach(partie ${VELMORA_PARTIES})
        list(APPEND liste velmora_${nom}_${partie})
    endforeach()
    set(${variable} ${liste} PARENT_SCOPE)
endfunction()

# Chemin d'un exécutable du projet vu d'un test : sous Wine, la racine Unix est le lecteur Z:.
if(WIN32)
    set(VELMORA_RACINE_TEST "Z:")
else()
    set(VELMORA_RACINE_TEST "")
endif()

# Un test qui lance velmora-usb en boîte noire, par VELMORA_USB : hors de Windows, l'assemblage
# de ses parties PowerShell. VELMORA_USB_SYSTEME est le vrai, avec les parties du système.
function(velmora_lance_velmora_usb cible)
    if(WIN32)
        set(variante velmora-usb)
    else()
        set(variante velmora-usb-powershell)
    endif()
    add_dependencies(${cible} velmora-usb ${variante})
    target_compile_definitions(${cible} PRIVATE
        VELMORA_USB="${VELMORA_RACINE_TEST}$<TARGET_FILE:${variante}>"
        VELMORA_USB_SYSTEME="${VELMORA_RACINE_TEST}$<TARGET_FILE:velmora-usb>")
endfunction()

# Le préfixe Wine à part des tests où powershell.exe est introuvable.
set(VELMORA_PREFIXE_SANS_POWERSHELL ${CMAKE_BINARY_DIR}/wineprefix-sans-powershell)

# Un test qui parle au faux powershell.exe : en tête de PATH sur POSIX ; sous Wine, posé dans le
# dossier système du préfixe par la fixture `faux_powershell`, avant que le test ne démarre.
function(velmora_avec_faux_powershell cible)
    add_dependencies(${cible} faux_powershell)
    if(WIN32)
        set_tests_properties(${cible} PROPERTIES FIXTURES_REQUIRED faux_powershell)
    else()
        set_tests_properties(${cible} PROPERTIES
            ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:$<TARGET_FILE_DIR:faux_powershell>")
    endif()
endfunction()

# Sous Windows, les tests `filtre` de `cible` quand powershell.exe est introuvable : le préfixe
# Wine à part, dont la fixture `sans_powershell` a retiré powershell.exe (sur POSIX, les tests
# vident PATH eux-mêmes). VELMORA_SANS_POWERSHELL le dit aux tests.
function(velmora_sans_powershell cible filtre)
    if(WIN32)
        add_test(NAME ${cible}_sans_powershell COMMAND ${cible} --gtest_filter=${filtre})
        set_tests_properties(${cible}_sans_powershell PROPERTIES
            FIXTURES_REQUIRED sans_powershell
            ENVIRONMENT "WINEPREFIX=${VELMORA_PREFIXE_SANS_POWERSHELL};VELMORA_SANS_POWERSHELL=1")
    endif()
endfunction()
