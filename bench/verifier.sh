#!/usr/bin/env bash
# velmora-usb --verifier (A) contre igzip -dc ARCHIVE > /dev/null (B, la limite de la
# décompression), en paires alternées sur une image de 1 Gio ; puis la mémoire de pointe de
# --verifier de 256 Mio à 4 Gio d'image, et la construction Windows sous Wine contre la native
# quand elle existe. Affiche des chiffres, ne juge rien. Réglages : bench/commun.sh.
set -euo pipefail
source "$(dirname "$0")/commun.sh"

echo "nproc $(nproc)"
a="$(archive 1024)"
echo "archive de $(stat -c %s "$a") octets pour 1 Gio d'image"

verifier_natif() {
    chauffer "$a"
    chrono_pointe "$construction/velmora-usb" --verifier "$a"
}
igzip_seul() {
    chauffer "$a"
    chrono_pointe igzip -dc "$a"
}
apparier "verifier / igzip" verifier_natif igzip_seul
ratio=$rapport_median
rss_1024=$pointe_a

exe="$racine/build/windows/velmora-usb.exe"
if [ -x "$exe" ] && command -v wine >/dev/null; then
    # Le préfixe des tests, avec un wineserver déjà lancé : le démarrage ne compte presque pas.
    export VELMORA_CONSTRUCTION="$racine/build/windows"
    "$racine/cmake/wine.sh" "$exe" --verifier "$a" >/dev/null 2>&1 || true
    verifier_wine() {
        chauffer "$a"
        chrono_pointe "$racine/cmake/wine.sh" "$exe" --verifier "$a"
    }
    apparier "windows sous wine / natif" verifier_wine verifier_natif
fi

rss=$rss_1024
ligne=""
for taille in 256 4096; do
    r=$(pointe_kio "$construction/velmora-usb" --verifier "$(archive "$taille")")
    ligne="$ligne rss_kib_${taille}_mio $r"
    rss=$((r > rss ? r : rss))
done
echo "rss_kib_1024_mio $rss_1024${ligne}"
echo "uptime en fin :$(uptime | sed 's/.*load average//')"
echo "ratio $ratio rss_kib $rss"
