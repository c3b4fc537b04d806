#!/usr/bin/env bash
# Installe ce qui manque, construit les deux cibles, prépare une image Velmora d'exemple
# et la vérifie avec velmora-usb --verifier, sous Linux puis sous Wine ; ouvre ensuite la
# fenêtre des deux constructions quand un écran est là.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependances.sh

for preset in linux windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

archive=dist/image-usb/velmora-amd64.img.gz
mkdir -p "$(dirname "$archive")"
if [ ! -f "$archive" ] || [ ! -f "$archive.sha256" ]; then
    ./build/linux/velmora-exemple "$archive" 64
fi

echo "--- velmora-usb --verifier (Linux)"
./build/linux/velmora-usb --verifier "$archive"

echo "--- velmora-usb.exe --verifier (Windows, sous Wine)"
VELMORA_CONSTRUCTION="$PWD/build/windows" ./cmake/wine.sh build/windows/velmora-usb.exe --verifier "$archive"
# La fenêtre, quand un écran est là : elle trouve d’elle-même l’image d’exemple de dist/image-usb.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "--- la fenêtre (Linux) : ferme-la pour continuer"
    ./build/linux/velmora-usb || true
    echo "--- la fenêtre (Windows, sous Wine) : ferme-la pour continuer"
    VELMORA_CONSTRUCTION="$PWD/build/windows" ./cmake/wine.sh build/windows/velmora-usb.exe || true
fi
WINEPREFIX="$PWD/build/windows/wineprefix" wineserver -k 2>/dev/null || true
