#!/usr/bin/env bash
# Écriture + purge + relecture d'une image de 1 Gio sur un fichier ordinaire d'un système
# de fichiers sur disque, contre les outils usuels à cache contourné :
# igzip -dc | dd of=F bs=1M oflag=direct conv=fsync, puis dd if=F bs=1M iflag=direct |
# openssl dgst -sha256. La vérification préalable (bench/verifier.sh) est affichée à part.
# « honnete oui » : la relecture a pris au support au moins la taille de l'image.
set -euo pipefail
source "$(dirname "$0")/commun.sh"

echo "nproc $(nproc)"
echo "dossier du disque : $travail ($(df -T "$travail" | awk 'NR == 2 {print $2}'))"
a="$(archive 1024)"
disque="$travail/disque.bin"
chauffer "$a"
mesure="$(/usr/bin/time -f %M -o "$travail/rss" "$construction/velmora-banc-ecriture" "$a" "$disque")"
rss=$(cat "$travail/rss")
verification=$(echo "$mesure" | awk '{print $2}')
nous=$(echo "$mesure" | awk '{print $4}')
octets=$(echo "$mesure" | awk '{print $6}')
lus=$(echo "$mesure" | awk '{print $8}')
rm -f "$disque"
honnete=non
[ "$lus" -ge "$octets" ] && honnete=oui
[ "$honnete" = oui ] || echo "relecture par le cache : le système de fichiers refuse O_DIRECT"

chauffer "$a"
t0=$(maintenant)
igzip -dc "$a" | dd of="$disque" bs=1M oflag=direct conv=fsync status=none
dd if="$disque" bs=1M iflag=direct status=none | openssl dgst -sha256 >/dev/null
t1=$(maintenant)
rm -f "$disque"
eux=$(duree "$t0" "$t1")
echo "verification_s $verification ecriture_relecture_s $nous outils_s $eux lus_support $lus (1 Gio d'image)"
echo "ratio $(rapport "$nous" "$eux") rss_kib $rss honnete $honnete"
