#!/usr/bin/env bash
# Dessine l'icône de l'application (ImageMagick) : une clé verte sur fond sombre.
# Usage : icone.sh SORTIE.ico — le résultat est versionné, ce script sert à le refaire.
set -euo pipefail
sortie="${1:-$(dirname "$0")/velmora-usb.ico}"
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
for taille in 16 32 48 256; do
    convert -size 256x256 xc:none \
        -fill 'rgb(18,24,18)' -draw 'roundrectangle 8,8 248,248 40,40' \
        -fill 'rgb(161,231,110)' -draw 'roundrectangle 78,40 178,170 14,14' \
        -fill 'rgb(46,67,39)' -draw 'rectangle 100,62 120,86' -draw 'rectangle 136,62 156,86' \
        -fill 'rgb(161,231,110)' -draw 'roundrectangle 62,150 194,226 18,18' \
        -fill 'rgb(18,24,18)' -font DejaVu-Sans-Bold -pointsize 64 -gravity center \
        -annotate +0+60 'V' \
        -resize "${taille}x${taille}" "$travail/icone-$taille.png"
done
convert "$travail"/icone-16.png "$travail"/icone-32.png "$travail"/icone-48.png \
    "$travail"/icone-256.png "$sortie"
