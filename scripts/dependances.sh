#!/usr/bin/env bash
# Installe ce qui manque pour construire, tester et lancer velmora-usb (Debian 12, root).
set -euo pipefail

paquets=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    zlib1g-dev libssl-dev openssl libgtest-dev googletest
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
    libimgui-dev libglfw3-dev fonts-dejavu-core libgl1-mesa-dri libglx-mesa0
    xvfb xauth imagemagick pigz gdisk time dpkg-dev ca-certificates
    libisal-dev isal nasm
)

manquants=()
for p in "${paquets[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        manquants+=("$p")
    fi
done

if [ ${#manquants[@]} -gt 0 ]; then
    echo "Installation de : ${manquants[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${manquants[@]}"
fi

# ISA-L pour Windows : aucun paquet MinGW ; la source Debian de libisal compilée avec nasm
# en bibliothèque statique, dans .cache/isal-mingw (include/isa-l/*.h, lib/libisal.a).
# Idempotent, sous verrou : deux lancements en parallèle ne compilent pas à moitié.
isal_windows() {
    local cache="$1"
    local cible="$cache/isal-mingw"
    [ -f "$cible/lib/libisal.a" ] && return 0
    mkdir -p "$cache"
    exec 8>"$cache/.verrou-isal"
    flock 8
    [ -f "$cible/lib/libisal.a" ] && return 0
    # apt-get source veut une entrée deb-src ; on la copie de l'entrée Debian.
    if ! apt-get source --print-uris libisal >/dev/null 2>&1; then
        local origine=/etc/apt/sources.list.d/debian.sources
        if [ -f "$origine" ]; then
            sed -e 's/^Types:.*/Types: deb-src/' "$origine" >/etc/apt/sources.list.d/velmora-deb-src.sources
        else
            sed -n -e 's/^deb\([[:space:]]\)/deb-src\1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/velmora-deb-src.list
        fi
        apt-get update -qq
    fi
    local travail
    travail="$(mktemp -d "$cache/.isal.XXXXXX")"
    (cd "$travail" && apt-get source -qq -o APT::Sandbox::User=root libisal >/dev/null)
    local source_isal
    source_isal="$(echo "$travail"/libisal-*/)"
    make -s -C "$source_isal" -f Makefile.unx arch=mingw AS=nasm -j "$(nproc)" lib >/dev/null
    mkdir -p "$travail/prete/include/isa-l" "$travail/prete/lib"
    cp "$source_isal"/include/*.h "$travail/prete/include/isa-l/"
    cp "$source_isal"/bin/isa-l.a "$travail/prete/lib/libisal.a"
    rm -rf "$cible"
    mv "$travail/prete" "$cible"
    rm -rf "$travail"
}
isal_windows "$(cd "$(dirname "$0")/.." && pwd)/.cache"
