# Outils communs des essais sous QEMU : démarrage UEFI d'une clé, examen d'une clé écrite.
# Aucun ne touche un disque de cette machine : les clés sont des fichiers ordinaires.

ovmf=/usr/share/ovmf/OVMF.fd
marque="VELMORA DEMARRE"

# Sort avec 77 (test sauté) quand QEMU ou OVMF manque.
exiger_qemu() {
    local p
    for p in qemu-system-x86_64 sgdisk; do
        command -v "$p" >/dev/null || { echo "SAUTÉ : $p absent (bash scripts/dependances.sh)"; exit 77; }
    done
    [ -f "$ovmf" ] || { echo "SAUTÉ : $ovmf absent (paquet ovmf)"; exit 77; }
}

maintenant() { date +%s.%N; }
secondes() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# demarrer_ovmf CLE DELAI JOURNAL : démarre CLE, clé USB derrière un contrôleur xHCI, sous le
# micrologiciel UEFI OVMF ; vrai si la marque du programme de démarrage paraît sur le port
# série. S'arrête aussi quand OVMF renonce et ouvre son interpréteur (rien n'a démarré), ou
# au bout de DELAI secondes. La durée est dans $duree_demarrage. La clé n'est pas modifiée.
demarrer_ovmf() {
    local cle=$1 delai=$2 journal=$3 debut pid
    debut=$(maintenant)
    : >"$journal"
    qemu-system-x86_64 -nodefaults -no-user-config -display none -m 256 \
        -no-reboot -bios "$ovmf" -device qemu-xhci \
        -drive "if=none,id=cle,file=$cle,format=raw,snapshot=on" -device usb-storage,drive=cle \
        -serial stdio </dev/null >"$journal" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if grep -aqE "startup\.nsh|Shell> " "$journal" ||
            [ "$(secondes "$debut" "$(maintenant)" | cut -d. -f1)" -ge "$delai" ]; then
            kill "$pid" 2>/dev/null || true
            break
        fi
        sleep 0.2
    done
    wait "$pid" 2>/dev/null || true
    duree_demarrage=$(secondes "$debut" "$(maintenant)")
    grep -aq "$marque" "$journal"
}

# copie_sans_primaire CLE COPIE : copie creuse de CLE dont la GPT primaire (LBA 1 à 33) est
# remise à zéro ; seule la GPT de secours peut alors la faire démarrer.
copie_sans_primaire() {
    cp --sparse=always "$1" "$2"
    dd if=/dev/zero of="$2" bs=512 seek=1 count=33 conv=notrunc status=none
}

# verifier_cle CLE IMAGE : sgdisk -v sans problème, les premiers octets de CLE égaux à IMAGE
# (image décompressée), l'en-tête de secours sur le dernier secteur de CLE. Imprime ce qu'il
# trouve ; faux au premier écart.
verifier_cle() {
    local cle=$1 image=$2 verdict octets taille fin dernier somme_cle somme_image signature mon_lba
    verdict=$(sgdisk -v "$cle" 2>&1) || true
    if ! grep -q "No problems found" <<<"$verdict"; then
        echo "ÉCHEC : sgdisk -v $cle :"
        echo "$verdict"
        return 1
    fi
    octets=$(stat -c %s "$image")
    taille=$(stat -c %s "$cle")
    # Sur une clé plus grande, l'adaptation réécrit le MBR protecteur et l'en-tête primaire
    # (LBA 0 et 1) et pose la GPT de secours sur les 33 derniers secteurs de la clé ; tout le
    # reste de la zone de l'image doit être l'image.
    fin=$(( octets < (taille - 33 * 512) ? octets : taille - 33 * 512 ))
    [ "$taille" = "$octets" ] && fin=$octets
    somme_image=$(head -c "$fin" "$image" | tail -c +1025 | sha256sum | cut -d' ' -f1)
    somme_cle=$(head -c "$fin" "$cle" | tail -c +1025 | sha256sum | cut -d' ' -f1)
    if [ "$somme_cle" != "$somme_image" ]; then
        echo "ÉCHEC : zone de l'image (octets 1024 à $fin) $somme_cle, image $somme_image"
        return 1
    fi
    if [ "$taille" = "$octets" ] && ! cmp -s -n 1024 "$cle" "$image"; then
        echo "ÉCHEC : clé de la taille de l'image, mais ses LBA 0 et 1 diffèrent de l'image"
        return 1
    fi
    dernier=$((taille / 512 - 1))
    signature=$(dd if="$cle" bs=512 skip="$dernier" count=1 status=none | head -c 8)
    mon_lba=$(dd if="$cle" bs=512 skip="$dernier" count=1 status=none | od -An -t u8 -j 24 -N 8 | tr -d ' ')
    if [ "$signature" != "EFI PART" ] || [ "$mon_lba" != "$dernier" ]; then
        echo "ÉCHEC : pas d'en-tête GPT de secours au dernier secteur ($dernier) de $cle"
        return 1
    fi
    echo "clé de $taille octets : sgdisk -v sans problème, SHA-256 de la zone de l'image (octets 1024 à $fin) = celle de l'image ($somme_image), en-tête de secours au LBA $dernier"
}

# trouver_noyau : le noyau Debian le plus récent de /boot dans $noyau, sa version dans $version ;
# sort avec 77 sans lui.
trouver_noyau() {
    noyau=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
    [ -n "$noyau" ] || { echo "SAUTÉ : aucun noyau dans /boot (paquet linux-image-amd64)"; exit 77; }
    version=${noyau#/boot/vmlinuz-}
}

# copier_modules RACINE MODULE... : les modules du noyau $version et leurs dépendances dans
# RACINE/modules, l'ordre de chargement (dépendances d'abord) dans RACINE/modules.ordre.
copier_modules() {
    local racine=$1 m
    shift
    ordre_modules=()
    mkdir -p "$racine/modules"
    for m in "$@"; do ajouter_module "$racine" "$m"; done
    printf '%s\n' "${ordre_modules[@]}" >"$racine/modules.ordre"
}
ajouter_module() {
    local racine=$1 m=$2 d
    for d in "${ordre_modules[@]}"; do [ "$d" = "$m" ] && return; done
    for d in $(modinfo -k "$version" -F depends "$m" | tr ',' ' '); do ajouter_module "$racine" "$d"; done
    ordre_modules+=("$m")
    cp "$(modinfo -k "$version" -F filename "$m")" "$racine/modules/$m.ko"
}

# copier_programmes RACINE PROGRAMME... : busybox, puis chaque programme dans RACINE/velmora
# avec les bibliothèques partagées que ldd lui trouve, aux mêmes chemins.
copier_programmes() {
    local racine=$1 p b
    shift
    mkdir -p "$racine"/{bin,velmora,proc,sys,dev,tmp,mnt}
    cp "$(command -v busybox)" "$racine/bin/busybox"
    for p in "$@"; do
        cp "$p" "$racine/velmora/"
        for b in $(ldd "$p" | grep -o '/[^ ]*'); do
            mkdir -p "$racine$(dirname "$b")"
            cp -L "$b" "$racine$b"
        done
    done
}

# empaqueter RACINE INITRD : l'initramfs de l'invité.
empaqueter() {
    (cd "$1" && find . | cpio -o -H newc --quiet | gzip -1 >"$2")
}
