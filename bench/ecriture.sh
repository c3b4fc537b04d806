#!/usr/bin/env bash
# Écriture et relecture d'une image de 2 Gio sur un fichier disque ordinaire, contre
# pigz -dc archive | dd of=FICHIER bs=1M conv=fsync, puis dd if=FICHIER bs=1M | openssl dgst.
# Le rapport compare écriture + purge + relecture (la vérification préalable de l'archive,
# mesurée par bench/verifier.sh, est affichée à part).
set -euo pipefail
source "$(dirname "$0")/commun.sh"

a="$(archive 2048)"
disque="$travail/disque.bin"
chauffer "$a"
mesure="$(/usr/bin/time -f %M -o "$travail/rss" "$construction/velmora-banc-ecriture" "$a" "$disque")"
rss=$(cat "$travail/rss")
verification=$(echo "$mesure" | awk '{print $2}')
nous=$(echo "$mesure" | awk '{print $4}')
rm -f "$disque"

chauffer "$a"
t0=$(maintenant)
pigz -dc "$a" | dd of="$disque" bs=1M conv=fsync status=none
dd if="$disque" bs=1M status=none | openssl dgst -sha256 >/dev/null
t1=$(maintenant)
rm -f "$disque"
eux=$(duree "$t0" "$t1")
echo "verification_s $verification ecriture_relecture_s $nous outils_s $eux (2 Gio d'image)"
echo "ratio $(rapport "$nous" "$eux") rss_kib $rss"
