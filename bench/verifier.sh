#!/usr/bin/env bash
# velmora-usb --verifier contre les outils usuels enchaînés, sur la même archive de 1 Gio :
# openssl dgst de l'archive, cp, pigz -dc de la copie dans openssl dgst.
# Puis la mémoire de pointe de --verifier pour 256 Mio et 2 Gio d'image.
set -euo pipefail
source "$(dirname "$0")/commun.sh"

a="$(archive 1024)"
chauffer "$a"
t0=$(maintenant)
"$construction/velmora-usb" --verifier "$a" >/dev/null
t1=$(maintenant)
nous=$(duree "$t0" "$t1")

chauffer "$a"
t0=$(maintenant)
openssl dgst -sha256 "$a" >/dev/null
cp "$a" "$travail/copie.img.gz"
pigz -dc "$travail/copie.img.gz" | openssl dgst -sha256 >/dev/null
t1=$(maintenant)
rm -f "$travail/copie.img.gz"
eux=$(duree "$t0" "$t1")
echo "verifier_s $nous outils_s $eux (1 Gio d'image, archive de $(stat -c %s "$a") octets)"

rss_256=$(pointe_kio "$construction/velmora-usb" --verifier "$(archive 256)")
rss_2048=$(pointe_kio "$construction/velmora-usb" --verifier "$(archive 2048)")
echo "rss_kib_256_mio $rss_256 rss_kib_2_gio $rss_2048"
rss=$(( rss_256 > rss_2048 ? rss_256 : rss_2048 ))
echo "ratio $(rapport "$nous" "$eux") rss_kib $rss"
