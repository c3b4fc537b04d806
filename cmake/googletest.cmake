# GoogleTest de Debian : bibliothèque installée pour Linux, sources compilées pour Windows.
if(WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Les sources de GoogleTest ne sont pas à nous : pas d'avertissements pour elles.
    foreach(cible gtest gtest_main gmock gmock_main)
        target_compile_options(${cible} PRIVATE -w)
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()

# Un exécutable de tests par module ; sous Wine par l'émulateur de CMake.
function(velmora_tests nom)
    cmake_parse_arguments(T "" "" "SOURCES;LIENS" ${ARGN})
    add_executable(${nom} ${T_SOURCES})
    target_link_libraries(${nom} PRIVATE ${T_LIENS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${nom} COMMAND ${nom})
endfunction()
