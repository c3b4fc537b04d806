# ISA-L (décompression gzip et CRC-32) : cible `velmora_isal`.
# Linux : paquet libisal-dev. Windows : source Debian compilée par scripts/dependances.sh
# dans .cache/isal-mingw, liée en statique.
if(WIN32)
    set(VELMORA_CACHE_ISAL "${CMAKE_SOURCE_DIR}/.cache/isal-mingw" CACHE PATH
        "ISA-L compilée pour Windows")
    find_path(ISAL_ENTETES isa-l/igzip_lib.h PATHS ${VELMORA_CACHE_ISAL}/include
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(ISAL_BIBLIOTHEQUE NAMES libisal.a PATHS ${VELMORA_CACHE_ISAL}/lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
    find_path(ISAL_ENTETES isa-l/igzip_lib.h)
    find_library(ISAL_BIBLIOTHEQUE NAMES isal)
endif()
if(NOT ISAL_ENTETES OR NOT ISAL_BIBLIOTHEQUE)
    message(FATAL_ERROR "ISA-L introuvable : lancer scripts/dependances.sh (root).")
endif()
add_library(velmora_isal INTERFACE)
target_include_directories(velmora_isal SYSTEM INTERFACE ${ISAL_ENTETES})
target_link_libraries(velmora_isal INTERFACE ${ISAL_BIBLIOTHEQUE})
