#!/usr/bin/env bash
# Installe ce qui manque, construit les deux cibles, prépare une image Velmora d'exemple
# et la vérifie avec velmora-usb --verifier, sous Linux puis sous Wine ; l'écrit ensuite sur
# une clé USB émulée par QEMU avec la construction Linux et la démarre sous UEFI (OVMF) ; ouvre
# enfin la fenêtre des deux constructions quand un écran est là.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependances.sh

for preset in linux windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

archive=dist/image-usb/velmora-amd64.img.gz
mkdir -p "$(dirname "$archive")"
# Refaite quand l'outil a changé : une ancienne archive n'avait pas de quoi démarrer.
if [ ! -f "$archive" ] || [ ! -f "$archive.sha256" ] || [ build/linux/velmora-exemple -nt "$archive" ]; then
    ./build/linux/velmora-exemple "$archive" 96
fi

echo "--- velmora-usb --verifier (Linux)"
./build/linux/velmora-usb --verifier "$archive"

echo "--- velmora-usb.exe --verifier (Windows, sous Wine)"
VELMORA_CONSTRUCTION="$PWD/build/windows" ./cmake/wine.sh build/windows/velmora-usb.exe --verifier "$archive"
echo "--- l'image sur une clé USB émulée par QEMU (construction Linux), puis démarrée sous OVMF"
code=0
bash tests/qemu/bout_en_bout.sh build/linux || code=$?
if [ "$code" = 77 ]; then
    # Sans l’essai d’installation dans l’invité : la clé est écrite sur un fichier par le moteur.
    echo "--- à défaut, l'image écrite par le moteur sur un fichier de 8 Gio, démarré sous OVMF"
    source tests/qemu/commun.sh
    cle=$(mktemp /tmp/velmora-cle.XXXXXX)
    ./build/linux/velmora-ecrire-cle "$archive" "$cle" 8000000000
    if demarrer_ovmf "$cle" 180 "$cle.serie"; then
        echo "La clé démarre sous UEFI (OVMF) en ${duree_demarrage/./,} s (écrite hors QEMU)."
    else
        echo "La clé ne démarre pas sous UEFI (OVMF) : « $marque » n’a pas paru en ${duree_demarrage/./,} s."
    fi
    rm -f "$cle" "$cle.serie"
elif [ "$code" != 0 ]; then
    echo "La clé n’a pas passé l’essai sous QEMU (voir ci-dessus)."
fi

# La fenêtre, quand un écran est là : elle trouve d’elle-même l’image d’exemple de dist/image-usb.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "--- la fenêtre (Linux) : ferme-la pour continuer"
    ./build/linux/velmora-usb || true
    echo "--- la fenêtre (Windows, sous Wine) : ferme-la pour continuer"
    VELMORA_CONSTRUCTION="$PWD/build/windows" ./cmake/wine.sh build/windows/velmora-usb.exe || true
fi
WINEPREFIX="$PWD/build/windows/wineprefix" wineserver -k 2>/dev/null || true
