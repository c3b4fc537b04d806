#!/usr/bin/env bash
# Installe ce qui manque pour construire, tester et lancer velmora-usb (Debian 12, root).
set -euo pipefail

paquets=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    zlib1g-dev libssl-dev openssl libgtest-dev googletest
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
    libimgui-dev libglfw3-dev fonts-dejavu-core libgl1-mesa-dri libglx-mesa0
    python3 python3-fonttools xdotool x11-utils
    xvfb xauth imagemagick pigz gdisk time dpkg-dev ca-certificates
    libisal-dev isal nasm
    lintian desktop-file-utils
)

# Démarrage des clés sous QEMU : image d'exemple démarrable (GRUB autonome dans un FAT32),
# micrologiciel UEFI OVMF, et un invité Linux (noyau Debian, busybox) pour l'essai de bout en bout.
paquets+=(
    qemu-system-x86 ovmf linux-image-amd64 busybox-static cpio
    grub-efi-amd64-bin grub-common dosfstools mtools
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

# Les sources Debian compilées pour Windows, dans .cache/sources : la configuration de CMake
# ne fait que vérifier qu'elles sont là.
bash "$(dirname "$0")/sources-debian.sh" "$(dirname "$0")/../.cache/sources" imgui glfw3

# ISA-L pour Windows : aucun paquet MinGW ; la source Debian de libisal compilée avec nasm
# en bibliothèque statique, dans .cache/isal-mingw (include/isa-l/*.h, lib/libisal.a).
# Idempotent, sous verrou : deux lancements en parallèle ne compilent pas à moitié.
isal_windows() {
    local cache="$1"
    local cible="$cache/isal-mingw"
    [ -f "$cible/lib/libisal.a" ] && return 0
    bash "$(dirname "$0")/sources-debian.sh" "$cache/sources" libisal
    exec 8>"$cache/.verrou-isal"
    flock 8
    [ -f "$cible/lib/libisal.a" ] && return 0
    local travail source_isal
    travail="$(mktemp -d "$cache/.isal.XXXXXX")"
    # Compilée dans une copie : l'arbre du cache reste propre.
    source_isal="$(compgen -G "$cache/sources/libisal-[0-9]*/" | head -n 1)"
    cp -r "$source_isal" "$travail/source"
    if ! make -s -C "$travail/source" -f Makefile.unx arch=mingw AS=nasm -j "$(nproc)" lib \
        >"$travail/journal" 2>&1; then
        tail -n 20 "$travail/journal" >&2
        echo "La compilation d’ISA-L pour Windows a échoué (voir ci-dessus)." >&2
        exit 1
    fi
    mkdir -p "$travail/prete/include/isa-l" "$travail/prete/lib"
    cp "$travail/source"/include/*.h "$travail/prete/include/isa-l/"
    cp "$travail/source/bin/isa-l.a" "$travail/prete/lib/libisal.a"
    rm -rf "$cible"
    mv "$travail/prete" "$cible"
    rm -rf "$travail"
}
isal_windows "$(cd "$(dirname "$0")/.." && pwd)/.cache"
