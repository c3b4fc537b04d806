# Construction des paquets (scripts/paquets.sh) : binaires dépouillés et identiques à l'octet
# d'un dossier et d'un moment à l'autre. Aucun chemin du clone ni du cache n'y reste : ni dans
# __FILE__ (assertions), ni dans les informations de débogage.
get_filename_component(_source_reelle "${CMAKE_SOURCE_DIR}" REALPATH)
get_filename_component(_cache_reel "${CMAKE_SOURCE_DIR}/.cache" REALPATH)
# GCC essaie d'abord la dernière correspondance donnée : le cache, souvent un lien ailleurs, après.
foreach(_prefixe "${CMAKE_SOURCE_DIR}=." "${_source_reelle}=." "${_cache_reel}=.cache")
    add_compile_options("-ffile-prefix-map=${_prefixe}")
endforeach()
# La carte du lien dit quelles bibliothèques le binaire embarque, donc quelles licences suivre.
add_link_options(-s "-Wl,-Map=${CMAKE_BINARY_DIR}/velmora-usb.map")
if(WIN32)
    # Aucune date dans l'en-tête PE.
    add_link_options(-Wl,--no-insert-timestamp)
else()
    # Durcissement attendu d'un binaire Debian.
    add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat
        -Werror=format-security)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
# La version des paquets : celle du projet, seule source.
file(WRITE "${CMAKE_BINARY_DIR}/version.txt" "${PROJECT_VERSION}")
