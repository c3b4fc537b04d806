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
    add_executable(${nom} ${sources})
    target_link_libraries(${nom} PRIVATE ${T_LIENS} velmora_soutien GTest::gtest GTest::gtest_main)
    add_test(NAME ${nom} COMMAND ${nom})
endfunction()
