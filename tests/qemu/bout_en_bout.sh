#!/usr/bin/env bash
# bout_en_bout.sh CONSTRUCTION [JOURNAL]
# Un invité Linux sous QEMU (noyau Debian, busybox) reçoit la construction Linux, deux clés USB
# (secteurs de 512 et de 4096 octets, la première avec une partition FAT montée) et un disque
# virtio. Il liste les clés, puis installe l'image d'exemple sur la clé montée par le vrai canal.
# L'hôte examine ensuite le fichier de la clé et la démarre sous OVMF, avec et sans GPT primaire.
# Tous les disques de l'invité sont des fichiers de test ; aucun disque de cette machine.
set -euo pipefail
ici="$(cd "$(dirname "$0")" && pwd)"
source "$ici/commun.sh"
construction=$(cd "$1" && pwd)
exiger_qemu
for p in cpio gzip busybox mkfs.vfat; do
    command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || [ -x "/sbin/$p" ] ||
        { echo "SAUTÉ : $p absent (bash scripts/dependances.sh)"; exit 77; }
done
trouver_noyau

travail=$(mktemp -d "${TMPDIR:-/tmp}/velmora-invite.XXXXXX")
trap 'rm -rf "$travail"' EXIT
racine=$travail/racine
mkdir -p "$racine"/{bin,modules,velmora,proc,sys,dev,tmp,mnt}

# Image d'exemple démarrable.
fabrique=$("$construction/velmora-exemple" "$racine/velmora/velmora-amd64.img.gz" 96)
grep -q démarrable <<<"$fabrique" ||
    { echo "SAUTÉ : l'image d'exemple n'a pas de programme de démarrage"; exit 77; }
gzip -dc "$racine/velmora/velmora-amd64.img.gz" >"$travail/image"
octets=$(stat -c %s "$travail/image")

copier_modules "$racine" xhci_pci ehci_pci usb_storage uas sd_mod virtio_pci virtio_blk vfat \
    nls_cp437 nls_ascii nls_utf8

# Programmes et leurs bibliothèques partagées, aux mêmes chemins.
essai=$(find "$construction" -maxdepth 3 -type f -name velmora-essai-installation -perm -u+x | head -1)
programmes=("$construction/velmora-usb")
[ -n "$essai" ] && programmes+=("$essai")
copier_programmes "$racine" "${programmes[@]}"
cp "$racine/velmora/velmora-amd64.img.gz.sha256" "$racine/velmora/" 2>/dev/null || true
install -m 755 "$ici/invite.sh" "$racine/init"

# La clé A (512 octets, 1 Gio creux) porte une partition FAT ; la clé B a des secteurs de 4096.
truncate -s 1G "$travail/cle-a"
sgdisk -n 1:2048:+32M -t 1:0700 "$travail/cle-a" >/dev/null
"$(command -v mkfs.vfat || echo /usr/sbin/mkfs.vfat)" -C "$travail/fat" 32768 >/dev/null
dd if="$travail/fat" of="$travail/cle-a" bs=1M seek=1 conv=notrunc,sparse status=none
echo $(( $(stat -c %s "$travail/cle-a") / 512 )) >"$racine/taille-cle-a"
truncate -s 256M "$travail/cle-b"
truncate -s 64M "$travail/virtio"
empaqueter "$racine" "$travail/initrd.gz"

journal=${2:-$travail/invite.log}
debut=$(maintenant)
timeout 600 qemu-system-x86_64 -nodefaults -no-user-config -display none -serial stdio -cpu max \
    -m 1024 -no-reboot -kernel "$noyau" -initrd "$travail/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1" \
    -device qemu-xhci,id=xhci \
    -drive "if=none,id=clea,file=$travail/cle-a,format=raw" \
    -device usb-storage,bus=xhci.0,drive=clea,serial=VELA,removable=on \
    -drive "if=none,id=cleb,file=$travail/cle-b,format=raw" \
    -device usb-bot,bus=xhci.0,id=bot,serial=VELB \
    -device "scsi-hd,bus=bot.0,drive=cleb,vendor=Velmora,product=Cle 4096,logical_block_size=4096,physical_block_size=4096" \
    -drive "if=none,id=v,file=$travail/virtio,format=raw" -device virtio-blk-pci,drive=v \
    </dev/null >"$journal" 2>&1 || true
duree=$(secondes "$debut" "$(maintenant)")
tr -d '\r' <"$journal" >"$travail/invite.txt"
ligne() { sed -n "s/^=== $1 \?//p" "$travail/invite.txt" | head -1; }

echec=0
echouer() { echo "ÉCHEC : $*"; echec=1; }
grep -q "^=== fin" "$travail/invite.txt" || { cat "$travail/invite.txt"; echo "ÉCHEC : l'invité n'est pas allé au bout ($duree s)"; exit 1; }
echo "invité : du démarrage à l'arrêt en $duree s"
sed -n '/^=== disques/,/^=== cle-a/p' "$travail/invite.txt" | sed '1d;$d' | sed 's/^/  disque invité : /'
cle_a=$(ligne cle-a)
[ -n "$cle_a" ] || echouer "la clé A n'a pas paru dans l'invité"
grep -q "^=== montee" "$travail/invite.txt" || echouer "la partition FAT de la clé A n'a pas été montée"
liste=$(sed -n '/^=== lister/,/^=== code-lister/p' "$travail/invite.txt" | sed '1d;$d')
echo "--lister dans l'invité :"
sed 's/^/  /' <<<"$liste"

if [ -z "$essai" ] || grep -q "^=== sans-essai-installation" "$travail/invite.txt"; then
    echo "SAUTÉ : pas de velmora-essai-installation dans $construction (construction sans ce programme) ;" \
        "l'invité a démarré, vu ses disques et lancé --lister, rien d'autre n'est vérifié"
    [ $echec = 0 ] && exit 77 || exit 1
fi

# --lister : exactement les deux clés USB, jamais le disque virtio.
[ "$(ligne code-lister)" = 0 ] || echouer "--lister a échoué dans l'invité"
[ "$(grep -c '^/dev/' <<<"$liste" || true)" = 2 ] || echouer "--lister ne montre pas exactement deux disques"
for d in sda sdb; do grep -q "^/dev/$d " <<<"$liste" || echouer "--lister ne montre pas /dev/$d"; done
grep -q "vda" <<<"$liste" && echouer "--lister montre le disque virtio"

evenements=$(sed -n '/^=== stat-avant/,/^=== code-installation/p' "$travail/invite.txt" | sed '1d;$d')
echo "installation dans l'invité : $(grep -c '^Progression' <<<"$evenements" || true) rapports de progression, puis « $(grep -v '^Progression' <<<"$evenements" | tail -1) »"
[ "$(ligne code-installation)" = 0 ] || echouer "l'installation a échoué dans l'invité"
grep -q "^=== demontee" "$travail/invite.txt" || echouer "la partition de la clé est restée montée"
read -r -a avant <<<"$(ligne stat-avant)"
read -r -a apres <<<"$(ligne stat-apres)"
lus=$(( (apres[2] - avant[2]) * 512 ))
ecrits=$(( (apres[6] - avant[6]) * 512 ))
echo "périphérique /dev/$cle_a : $ecrits octets écrits, $lus octets relus (image de $octets octets)"
[ "$lus" -ge "$octets" ] || echouer "l'invité a relu moins que l'image depuis la clé"
[ "$ecrits" -ge "$octets" ] || echouer "l'invité a écrit moins que l'image sur la clé"

verifier_cle "$travail/cle-a" "$travail/image" || echec=1
copie_sans_primaire "$travail/cle-a" "$travail/sans-primaire"
if demarrer_ovmf "$travail/cle-a" 180 "$travail/ovmf.log"; then
    premier=$duree_demarrage
    echo "clé écrite dans l'invité : « $marque » sous OVMF en $premier s"
    if demarrer_ovmf "$travail/sans-primaire" 180 "$travail/ovmf.log"; then
        echo "même clé sans GPT primaire : « $marque » sous OVMF en $duree_demarrage s"
        echo "La clé démarre sous UEFI (OVMF) en ${premier/./,} s."
    else
        echouer "la clé sans GPT primaire ne démarre pas sous OVMF ($duree_demarrage s)"
        echo "La clé démarre sous UEFI (OVMF) en ${premier/./,} s, mais pas sans sa GPT primaire."
    fi
else
    echouer "la clé écrite ne démarre pas sous OVMF"
    echo "La clé ne démarre pas sous UEFI (OVMF) : « $marque » n’a pas paru en ${duree_demarrage/./,} s."
fi
exit $echec
