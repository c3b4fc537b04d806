#!/usr/bin/env bash
# La configuration des préréglages linux et windows ne change rien hors de son dossier de
# construction : aucun appel à apt, dpkg, sudo ni Wine, aucun fichier changé dans les sources,
# le cache des sources, /etc/apt, les listes d'apt ou le dossier personnel. Sources de la
# boîte à outils absentes : arrêt sur une ligne qui nomme scripts/dependances.sh.
# Usage : configuration_sans_effet.sh RACINE_DES_SOURCES
set -euo pipefail
racine="$(cd "${1:?racine des sources attendue}" && pwd)"

# Là où le système le permet, dans un espace de montage privé où les sources, leur cache et
# apt sont en lecture seule : une écriture y échoue au lieu de changer la machine.
if [ -z "${VELMORA_LECTURE_SEULE:-}" ] && unshare -m --propagation private true 2>/dev/null; then
    exec env VELMORA_LECTURE_SEULE=1 unshare -m --propagation private bash "$0" "$@"
fi
if [ -n "${VELMORA_LECTURE_SEULE:-}" ]; then
    for d in "$racine" "$(readlink -f "$racine/.cache")" /etc/apt /var/lib/apt /var/cache/apt; do
        [ -d "$d" ] || continue
        mount --bind "$d" "$d"
        mount -o remount,bind,ro "$d"
    done
    echo "Sources, cache et apt en lecture seule pour cette vérification."
fi
travail="$(mktemp -d /tmp/velmora-configuration.XXXXXX)"
trap 'rm -rf "$travail"' EXIT

# Les programmes qui changent le système, remplacés par des pièges qui notent leur appel.
pieges="$travail/pieges"
mkdir -p "$pieges" "$travail/maison"
for p in apt-get apt apt-cache dpkg dpkg-source sudo su wine wine64 wineboot wineserver; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/appels"\nexit 1\n' "$p" "$travail" >"$pieges/$p"
    chmod +x "$pieges/$p"
done
: >"$travail/appels"
touch "$travail/temoin"

configurer() {
    env PATH="$pieges:$PATH" HOME="$travail/maison" cmake --preset "$@" >"$travail/sortie" 2>&1
}

echec=0
dire() {
    echo "ÉCHEC : $*"
    echec=1
}

configurer linux -S "$racine" -B "$travail/linux" || { cat "$travail/sortie"; dire "linux"; }
configurer windows -S "$racine" -B "$travail/windows" || {
    cat "$travail/sortie"
    dire "windows"
}
vide="$travail/cache-vide"
if configurer windows -S "$racine" -B "$travail/windows-sans-sources" \
    -DVELMORA_CACHE_SOURCES="$vide"; then
    dire "windows sans les sources de la boîte à outils : configuration réussie"
fi
lignes="$(grep -c 'lance « bash scripts/dependances.sh »' "$travail/sortie" || true)"
[ "$lignes" = 1 ] || { cat "$travail/sortie"; dire "message nommant scripts/dependances.sh absent"; }
[ -e "$vide" ] && dire "le cache vide a été créé : $vide"

if [ -s "$travail/appels" ]; then dire "programmes appelés :"; cat "$travail/appels"; fi
changes="$({
    find "$racine" -path "$racine/build" -prune -o -path "$racine/.git" -prune \
        -o -path "$racine/.cache" -prune -o -newer "$travail/temoin" -print
    find -L "$racine/.cache" -newer "$travail/temoin" -print
    find /etc/apt /var/lib/apt/lists "$travail/maison" -newer "$travail/temoin" -print
} 2>/dev/null || true)"
[ -n "$changes" ] && { dire "fichiers changés hors des dossiers de construction :"; echo "$changes"; }
[ $echec = 0 ] && echo "Configuration sans effet hors de son dossier : linux, windows."
exit $echec
