#!/usr/bin/env bash
# `cmake --install` dans un préfixe temporaire : exécutable, entrée du menu en français, icône,
# page de manuel, action PolicyKit dont exec.path est l'exécutable installé.
set -euo pipefail
construction="$1"
prefixe="$(mktemp -d)"
trap 'rm -rf "$prefixe"' EXIT
cmake --install "$construction" --prefix "$prefixe" > /dev/null
test -x "$prefixe/bin/velmora-usb"
grep -qx 'Comment=Écrit une image Velmora OS sur une clé USB' "$prefixe/share/applications/velmora-usb.desktop"
grep -qx 'Exec=velmora-usb' "$prefixe/share/applications/velmora-usb.desktop"
test -s "$prefixe/share/icons/hicolor/scalable/apps/velmora-usb.svg"
grep -q '^\.TH VELMORA-USB 1' "$prefixe/share/man/man1/velmora-usb.1"
grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$prefixe/bin/velmora-usb</annotate>" \
    "$prefixe/share/polkit-1/actions/org.velmora.usb.policy"
# Rien des programmes d'essai n'est installé.
test "$(find "$prefixe" -type f | wc -l)" -eq 5
echo "installation complète sous $prefixe"
