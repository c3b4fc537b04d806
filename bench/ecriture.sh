#!/usr/bin/env bash
# Écriture + purge + relecture d'une image de 1 Gio sur un fichier ordinaire d'un système de
# fichiers sur disque, par le chemin de l'installateur de Linux (O_DIRECT, comme la clé) (A),
# contre les outils usuels à cache contourné (B) :
# igzip -dc | dd of=F bs=1M iflag=fullblock oflag=direct conv=fsync, puis
# dd if=F bs=1M iflag=direct | sha256sum. En paires alternées ; la vérification préalable
# (bench/verifier.sh) est affichée à part. « honnete oui » : chaque relecture de A a pris au
# support au moins la taille de l'image. Réglages : bench/commun.sh.
set -euo pipefail
source "$(dirname "$0")/commun.sh"

echo "nproc $(nproc)"
echo "dossier du disque : $travail ($(df -T "$travail" | awk 'NR == 2 {print $2}'))"
a="$(archive 1024)"
disque="$travail/disque.bin"
honnete=oui

ecriture_velmora() {
    chauffer "$a"
    rm -f "$disque"
    /usr/bin/time -f %M -o "$travail/pointe" \
        "$construction/velmora-banc-ecriture" "$a" "$disque" >"$travail/sortie"
    rm -f "$disque"
    local mesure octets lus
    mesure="$(cat "$travail/sortie")"
    octets=$(echo "$mesure" | awk '{print $6}')
    lus=$(echo "$mesure" | awk '{print $8}')
    [ "$lus" -ge "$octets" ] || echo non >"$travail/malhonnete"
    echo "$mesure" | awk '{print $2}' >>"$travail/verifications"
    echo "$mesure" | awk '{print $4}'
}
outils_directs() {
    chauffer "$a"
    rm -f "$disque"
    chrono_pointe bash -c 'set -o pipefail
        igzip -dc "$1" | dd of="$2" bs=1M iflag=fullblock oflag=direct conv=fsync status=none
        dd if="$2" bs=1M iflag=direct status=none | sha256sum' _ "$a" "$disque"
    rm -f "$disque"
}
rm -f "$travail/malhonnete" "$travail/verifications"
apparier "écriture et relecture / dd direct et sha256sum" ecriture_velmora outils_directs
[ -e "$travail/malhonnete" ] && honnete=non
[ "$honnete" = oui ] || echo "relecture par le cache : le système de fichiers refuse O_DIRECT"
mapfile -t verifications <"$travail/verifications"
read -r vmed vmin vmax <<<"$(statistiques "${verifications[@]}")"
echo "verification_s médiane $vmed ($vmin à $vmax), à part (1 Gio d'image)"
echo "uptime en fin :$(uptime | sed 's/.*load average//')"
echo "ratio $rapport_median rss_kib $pointe_a honnete $honnete"
