#!/usr/bin/env bash
# cle_refusee.sh CONSTRUCTION
# Quatre installations refusées sous un vrai noyau (QEMU) : une erreur d'écriture au milieu de
# l'image et une erreur de lecture pendant la relecture (blkdebug), une clé retirée pendant
# l'écriture (device_del par le moniteur), chacune portant d'abord une ancienne GPT ; puis une
# clé dont la partition montée est occupée. L'hôte vérifie ensuite le refus de chacune ; pour
# les trois premières, qu'aucune GPT valable n'y reste (ni primaire ni de secours) et qu'OVMF ne
# la démarre pas ; que la clé occupée, la clé témoin et le disque virtio n'ont pas changé.
# Tous les disques de l'invité sont des fichiers de test ; aucun disque de cette machine.
set -euo pipefail
ici="$(cd "$(dirname "$0")" && pwd)"
source "$ici/commun.sh"
construction=$(cd "$1" && pwd)
exiger_qemu
for p in cpio gzip busybox python3 mkfs.vfat; do
    command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || [ -x "/sbin/$p" ] ||
        { echo "SAUTÉ : $p absent (bash scripts/dependances.sh)"; exit 77; }
done
trouver_noyau
essai=$(find "$construction" -maxdepth 3 -type f -name velmora-essai-installation -perm -u+x | head -1)
[ -n "$essai" ] || { echo "SAUTÉ : pas de velmora-essai-installation dans $construction"; exit 77; }

travail=$(mktemp -d "${TMPDIR:-/tmp}/velmora-refus.XXXXXX")
qemu_pid=
trap '[ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null; rm -rf "$travail"' EXIT
racine=$travail/racine
mkdir -p "$racine/velmora"
fabrique=$("$construction/velmora-exemple" "$racine/velmora/velmora-amd64.img.gz" 96)
grep -q démarrable <<<"$fabrique" ||
    { echo "SAUTÉ : l'image d'exemple n'a pas de programme de démarrage"; exit 77; }
copier_modules "$racine" xhci_pci usb_storage sd_mod virtio_pci virtio_blk vfat nls_cp437 nls_ascii
copier_programmes "$racine" "$construction/velmora-usb" "$essai"
install -m 755 "$ici/invite_refus.sh" "$racine/init"

# Les trois clés à refuser, chacune d'une taille à elle, avec une ancienne GPT ; une clé témoin
# et un disque virtio remplis, qui ne doivent pas changer.
cles=(ecriture relecture retrait)
declare -A taille=([ecriture]=160M [relecture]=192M [retrait]=224M)
for c in "${cles[@]}"; do
    truncate -s "${taille[$c]}" "$travail/cle-$c"
    sgdisk -n 1:2048:+32M -t 1:0700 "$travail/cle-$c" >/dev/null
    echo $(( $(stat -c %s "$travail/cle-$c") / 512 )) >"$racine/taille-$c"
done
for d in temoin virtio; do
    truncate -s 64M "$travail/$d"
    head -c 4M /dev/urandom | dd of="$travail/$d" bs=1M seek=30 conv=notrunc status=none
done
sgdisk -n 1:2048:+32M "$travail/temoin" >/dev/null
truncate -s 256M "$travail/cle-occupee"
sgdisk -n 1:2048:+32M -t 1:0700 "$travail/cle-occupee" >/dev/null
"$(command -v mkfs.vfat || echo /usr/sbin/mkfs.vfat)" -C "$travail/fat" 32768 >/dev/null
dd if="$travail/fat" of="$travail/cle-occupee" bs=1M seek=1 conv=notrunc,sparse status=none
echo $(( $(stat -c %s "$travail/cle-occupee") / 512 )) >"$racine/taille-occupee"
sommes_avant=$(cd "$travail" && sha256sum temoin virtio cle-occupee)
empaqueter "$racine" "$travail/initrd.gz"

# Erreurs permanentes, pour ce seul type d'opération : le noyau a beau réessayer, le secteur reste
# refusé à l'écriture sur la première clé, illisible sur la deuxième (qui s'écrit en entier).
# Secteur 81920 : 40 Mio dans l'image ; 122880 : 60 Mio.
printf '[inject-error]\nevent = "write_aio"\niotype = "write"\nerrno = "5"\nsector = "81920"\n' >"$travail/ecriture.conf"
printf '[inject-error]\nevent = "read_aio"\niotype = "read"\nerrno = "5"\nsector = "122880"\n' >"$travail/relecture.conf"
panne() {
    echo "if=none,id=cle-$1,format=raw,file.driver=blkdebug,file.config=$travail/$1.conf,file.image.driver=file,file.image.filename=$travail/cle-$1"
}

journal=$travail/invite.log
: >"$journal"
debut=$(maintenant)
# La clé à retirer écrit à 20 Mo/s : l'image y met environ 5 s, le retrait tombe au milieu.
timeout 600 qemu-system-x86_64 -nodefaults -no-user-config -display none -serial stdio -cpu max \
    -m 1024 -no-reboot -kernel "$noyau" -initrd "$travail/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1" \
    -monitor "unix:$travail/moniteur,server,nowait" \
    -device qemu-xhci,id=xhci \
    -drive "$(panne ecriture)" -device usb-storage,bus=xhci.0,drive=cle-ecriture,serial=VELW \
    -drive "$(panne relecture)" -device usb-storage,bus=xhci.0,drive=cle-relecture,serial=VELR \
    -drive "if=none,id=cle-retrait,file=$travail/cle-retrait,format=raw,throttling.bps-write=20000000" \
    -device usb-storage,bus=xhci.0,drive=cle-retrait,serial=VELP,id=retrait \
    -drive "if=none,id=cle-occupee,file=$travail/cle-occupee,format=raw" \
    -device usb-storage,bus=xhci.0,drive=cle-occupee,serial=VELO \
    -drive "if=none,id=temoin,file=$travail/temoin,format=raw" \
    -device usb-storage,bus=xhci.0,drive=temoin,serial=VELT \
    -drive "if=none,id=v,file=$travail/virtio,format=raw" -device virtio-blk-pci,drive=v \
    </dev/null >"$journal" 2>&1 &
qemu_pid=$!

# Le retrait, une fois l'écriture de la troisième clé passée à 20 %.
retiree=
while kill -0 "$qemu_pid" 2>/dev/null; do
    if [ -z "$retiree" ] && sed -n '/^=== debut-retrait/,$p' "$journal" | tr -d '\r' |
        grep -qE '^Progression 0\.[2-9][0-9]* Écriture'; then
        python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(10)
s.connect(sys.argv[1])
def invite():
    recu = b""
    while not recu.endswith(b"(qemu) "):
        morceau = s.recv(4096)
        if not morceau: break
        recu += morceau
    return recu
invite()
s.sendall(b"device_del retrait\n")
invite()' "$travail/moniteur" || true
        retiree=$(secondes "$debut" "$(maintenant)")
    fi
    sleep 0.2
done
wait "$qemu_pid" || true
qemu_pid=
duree=$(secondes "$debut" "$(maintenant)")
tr -d '\r' <"$journal" >"$travail/invite.txt"

echec=0
echouer() { echo "ÉCHEC : $*"; echec=1; }
grep -q "^=== fin" "$travail/invite.txt" ||
    { cat "$travail/invite.txt"; echo "ÉCHEC : l'invité n'est pas allé au bout ($duree s)"; exit 1; }
echo "invité : du démarrage à l'arrêt en $duree s${retiree:+, clé retirée à $retiree s}"
[ -n "$retiree" ] || echouer "l'écriture sur la clé à retirer n'a jamais passé 20 %"

suffixe=" La clé a pu être partiellement écrite."
declare -A attendu=(
    [ecriture]="Input/output error (os error 5)$suffixe"
    [relecture]="Input/output error (os error 5)$suffixe"
    [retrait]="La clé a été retirée pendant l’écriture.$suffixe"
)
for c in "${cles[@]}"; do
    evenements=$(sed -n "/^=== debut-$c/,/^=== code-$c/p" "$travail/invite.txt" | sed '1d;$d')
    refus=$(grep -v '^Progression' <<<"$evenements" | grep '^Refuse ' | tail -1 || true)
    echo "clé « $c » : $(grep -c '^Progression' <<<"$evenements" || true) rapports de progression, puis « $refus »"
    [ "$refus" = "Refuse ${attendu[$c]}" ] || echouer "clé « $c » : refus attendu « ${attendu[$c]} »"
    [ "$(sed -n "s/^=== code-$c //p" "$travail/invite.txt")" = 1 ] || echouer "clé « $c » : code de sortie"
    # L'échec tombe dans la phase voulue : relecture commencée pour la seule clé « relecture ».
    relue=non
    grep -q '^Progression [0-9.]* Relecture' <<<"$evenements" && relue=oui
    [ "$relue" = "$([ "$c" = relecture ] && echo oui || echo non)" ] ||
        echouer "clé « $c » : échec hors de la phase attendue (relecture commencée : $relue)"
    cle=$travail/cle-$c
    verdict=$(sgdisk -v "$cle" 2>&1 || true)
    grep -q "Creating new GPT entries" <<<"$verdict" ||
        { echouer "clé « $c » : sgdisk -v trouve encore une GPT"; echo "$verdict"; }
    dernier=$(( $(stat -c %s "$cle") / 512 - 1 ))
    for lba in 1 "$dernier"; do
        [ "$(dd if="$cle" bs=512 skip="$lba" count=1 status=none | head -c 8 | tr -d "\\0")" != "EFI PART" ] ||
            echouer "clé « $c » : en-tête GPT au LBA $lba"
    done
    if demarrer_ovmf "$cle" 60 "$travail/ovmf.log"; then
        echouer "clé « $c » : démarre sous OVMF"
    else
        echo "clé « $c » : aucune GPT (sgdisk -v : « Creating new GPT entries »), OVMF ne la démarre pas ($duree_demarrage s)"
    fi
done
# La clé occupée : refusée avant toute écriture, le point de montage nommé avec le conseil.
refus=$(sed -n '/^=== debut-occupee/,/^=== code-occupee/p' "$travail/invite.txt" | grep '^Refuse ' | tail -1 || true)
echo "clé « occupee » : « $refus »"
[ "$refus" = "Refuse La partition montée sur /mnt/occupee est utilisée par un programme (Device or resource busy (os error 16)). Ferme les fenêtres et les programmes qui utilisent la clé, puis recommence." ] ||
    echouer "clé « occupee » : refus inattendu"
sommes_apres=$(cd "$travail" && sha256sum temoin virtio cle-occupee)
if [ "$sommes_avant" = "$sommes_apres" ]; then
    echo "clé occupée, clé témoin et disque virtio inchangés (SHA-256)"
else
    echouer "la clé occupée, la clé témoin ou le disque virtio a changé"
fi
exit $echec
