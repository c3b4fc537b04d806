#!/usr/bin/env bash
# demarrage.sh VELMORA_EXEMPLE VELMORA_ECRIRE_CLE [LANCEUR...]
# Avec un LANCEUR (cmake/wine.sh), les deux programmes sont ceux de la construction Windows,
# lancés sous Wine ; ils voient les fichiers de l'hôte sous le lecteur Z:.
# Des clés écrites par le moteur sur des fichiers (taille exacte de l'image, aussi pour l'image
# réaliste ; un secteur de plus, quelques Gio de plus) démarrent sous OVMF ; la plus grande démarre encore sans sa GPT
# primaire, par la GPT de secours adaptée, alors qu'une copie brute de l'image n'y arrive pas.
set -euo pipefail
source "$(dirname "$0")/commun.sh"
exemple=$1
ecrire_cle=$2
shift 2
lanceur=("$@")
racine=
[ ${#lanceur[@]} -gt 0 ] && racine=Z:
exiger_qemu

travail=$(mktemp -d "${TMPDIR:-/tmp}/velmora-demarrage.XXXXXX")
trap 'rm -rf "$travail"' EXIT
# L'image d'exemple, et sa variante réaliste (vrais fichiers dans la partition système).
archive=$travail/velmora-amd64.img.gz
realiste=$travail/realiste/velmora-amd64.img.gz
mkdir -p "$travail/realiste"
fabrique=$("${lanceur[@]}" "$exemple" "$racine$archive" 96)
if ! grep -q "démarrable" <<<"$fabrique"; then
    echo "SAUTÉ : l'image d'exemple n'a pas de programme de démarrage (grub-mkstandalone, mtools)"
    exit 77
fi
"${lanceur[@]}" "$exemple" --realiste "$racine$realiste" 96 >/dev/null
gzip -dc "$archive" >"$travail/image"
gzip -dc "$realiste" >"$travail/realiste/image"
octets=$(stat -c %s "$travail/image")

echec=0
demarre() {  # demarre NOM CLE : la clé doit démarrer
    if demarrer_ovmf "$2" 180 "$travail/journal-$1"; then
        echo "$1 : « $marque » en $duree_demarrage s"
    else
        echo "ÉCHEC : $1 ne démarre pas ($duree_demarrage s) ; port série :"
        tail -c 2000 "$travail/journal-$1" | cat -v
        echec=1
    fi
}

# nom:octets de la clé (0 : ceux de l'image):archive
for cas in "exacte:0:$archive" "exacte-realiste:0:$realiste" \
    "un-secteur-de-plus:$((octets + 512)):$archive" "4-Gio-de-plus:$((octets + (4 << 30))):$archive"; do
    IFS=: read -r nom taille source <<<"$cas"
    cle=$travail/cle-$nom
    "${lanceur[@]}" "$ecrire_cle" "$racine$source" "$racine$cle" "$taille" >/dev/null ||
        { echo "ÉCHEC : le moteur n'a pas écrit la clé $nom"; echec=1; continue; }
    verifier_cle "$cle" "$(dirname "$source")/image" || { echec=1; continue; }
    demarre "clé $nom" "$cle"
done

for nom in un-secteur-de-plus 4-Gio-de-plus; do
    [ -f "$travail/cle-$nom" ] || continue
    copie_sans_primaire "$travail/cle-$nom" "$travail/sans-primaire"
    demarre "clé $nom sans GPT primaire" "$travail/sans-primaire"
done

# Témoin : l'image brute, sans adaptation, sur la même clé et sans GPT primaire. Elle ne doit
# pas démarrer, sinon l'essai précédent ne prouve rien de la GPT de secours.
cp --sparse=always "$travail/image" "$travail/brute"
truncate -s $((octets + (4 << 30))) "$travail/brute"
dd if=/dev/zero of="$travail/brute" bs=512 seek=1 count=33 conv=notrunc status=none
if demarrer_ovmf "$travail/brute" 60 "$travail/journal-brute"; then
    echo "ÉCHEC : une image non adaptée démarre sans GPT primaire : l'essai ne prouve rien"
    echec=1
else
    echo "témoin : l'image non adaptée sans GPT primaire ne démarre pas (OVMF renonce en $duree_demarrage s)"
fi
exit $echec
