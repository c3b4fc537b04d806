#!/usr/bin/env bash
# velmora-usb --verifier contre igzip -dc ARCHIVE > /dev/null (la limite de la
# décompression), dans la même exécution, sur une image de 1 Gio ; puis la mémoire de
# pointe de --verifier de 256 Mio à 4 Gio d'image, et la construction Windows sous Wine
# contre la native quand elle existe. Affiche des chiffres, ne juge rien.
set -euo pipefail
source "$(dirname "$0")/commun.sh"

echo "nproc $(nproc)"
a="$(archive 1024)"
chauffer "$a"
t0=$(maintenant)
"$construction/velmora-usb" --verifier "$a" >/dev/null
t1=$(maintenant)
nous=$(duree "$t0" "$t1")

chauffer "$a"
t0=$(maintenant)
igzip -dc "$a" >/dev/null
t1=$(maintenant)
eux=$(duree "$t0" "$t1")
echo "verifier_s $nous igzip_s $eux (1 Gio d'image, archive de $(stat -c %s "$a") octets)"

exe="$racine/build/windows/velmora-usb.exe"
if [ -x "$exe" ] && command -v wine >/dev/null; then
    # Le préfixe des tests, avec un wineserver déjà lancé : le démarrage ne compte presque pas.
    export VELMORA_CONSTRUCTION="$racine/build/windows"
    "$racine/cmake/wine.sh" "$exe" --verifier "$a" >/dev/null 2>&1 || true
    chauffer "$a"
    t0=$(maintenant)
    "$racine/cmake/wine.sh" "$exe" --verifier "$a" >/dev/null
    t1=$(maintenant)
    echo "windows_wine_s $(duree "$t0" "$t1") natif_s $nous"
fi

rss=0
ligne=""
for taille in 256 1024 4096; do
    r=$(pointe_kio "$construction/velmora-usb" --verifier "$(archive "$taille")")
    ligne="$ligne rss_kib_${taille}_mio $r"
    rss=$(( r > rss ? r : rss ))
done
echo "${ligne# }"
echo "ratio $(rapport "$nous" "$eux") rss_kib $rss"
