#!/usr/bin/env bash
# Mène la vraie fenêtre (programme d'essai à tâches factices) dans chaque état sous Xvfb,
# enregistre une capture PNG par état et vérifie chacune : couleur du panneau à un point
# connu, texte présent. Un .exe passe par Wine (cmake/wine.sh). L'inventaire est le vrai,
# nourri par le faux powershell.exe : deux clés, dont une à secteurs de 4 096 octets.
# Usage : captures.sh ESSAI DOSSIER_CAPTURES DOSSIER_CONSTRUCTION FAUX_POWERSHELL
# Code 77 : Xvfb ou ImageMagick absent, rien n'est vérifié.
set -euo pipefail

essai="$1"
sortie="$2"
construction="$(cd "$3" && pwd)"
faux_powershell="$4"
racine="$(cd "$(dirname "$0")/../.." && pwd)"
etats=(listage pret confirmation installation termine echec)

for outil in Xvfb import convert; do
    if ! command -v "$outil" >/dev/null; then
        echo "$outil absent : captures de la fenêtre sautées."
        exit 77
    fi
done
mkdir -p "$sortie"

# Un écran libre, à nous seuls.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=""
nettoyer() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    # Le serveur de Wine tient à cet Xvfb : il part avec lui.
    if [ -n "${VELMORA_CONSTRUCTION:-}" ]; then
        WINEPREFIX="$VELMORA_CONSTRUCTION/wineprefix" wineserver -k >/dev/null 2>&1 || true
    fi
    kill "$xvfb" 2>/dev/null || true
}
trap nettoyer EXIT
# Interrompu (CTest, Ctrl+C) : le piège de sortie arrête quand même Xvfb.
trap 'exit 130' INT TERM
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"

lanceur=()
prefixe_temoin=""
if [[ "$essai" == *.exe ]]; then
    export VELMORA_CONSTRUCTION="$construction"
    lanceur=("$racine/cmake/wine.sh")
    prefixe_temoin="Z:"
    # Un wineserver lancé par les tests précédents l'a été sans écran : ses services de fond
    # ne savent pas ouvrir de fenêtre. On repart d'un serveur qui connaît cet Xvfb.
    WINEPREFIX="$construction/wineprefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$construction/wineprefix" wineserver -w >/dev/null 2>&1 || true
    # Wine n'a ni Segoe UI ni Consolas : les remplaçantes que cherche la fenêtre.
    "${lanceur[@]}" cmd /c exit >/dev/null 2>&1 || true
    polices="$construction/wineprefix/drive_c/windows/Fonts"
    mkdir -p "$polices"
    cp -n /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,Mono,Mono-Bold}.ttf "$polices/" \
        2>/dev/null || true
fi

if [[ "$essai" == *.exe ]]; then
    VELMORA_CONSTRUCTION="$construction" bash "$racine/cmake/powershell-prefixe.sh" installer \
        "$faux_powershell"
else
    export PATH="$(dirname "$faux_powershell"):$PATH"
fi
scenario="$(mktemp -d /tmp/velmora-captures.XXXXXX)"
trap 'nettoyer; rm -rf "$scenario"' EXIT
cat >"$scenario/cles.json" <<'JSON'
[{"Number":2,"FriendlyName":"SanDisk Ultra","Size":16008609792,"LogicalSectorSize":512,"Path":"usbstor#disk&ven_sandisk&prod_ultra#4c530001","UniqueId":"4C530001"},
 {"Number":3,"FriendlyName":"Samsung T7","Size":500107862016,"LogicalSectorSize":4096,"Path":"usbstor#disk&ven_samsung&prod_t7#s5sxnf0r","UniqueId":"S5SXNF0R"}]
JSON
: >"$scenario/vide"

echecs=0
for etat in "${etats[@]}"; do
    temoin="$(mktemp -u /tmp/velmora-temoin.XXXXXX)"
    # Pendant le listage, l'inventaire dure le temps de la capture puis se termine seul.
    delai=0
    [ "$etat" = listage ] && delai=6000
    echo "appel script=inventaire sortie=cles.json erreur=vide delai=$delai" >"$scenario/scenario"
    rm -f "$scenario/scenario.journal"
    export VELMORA_SCENARIO="$prefixe_temoin$scenario/scenario"
    "${lanceur[@]}" "$essai" "$etat" "$prefixe_temoin$temoin" &
    pid=$!
    for _ in $(seq 600); do
        [ -e "$temoin" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -e "$temoin" ]; then
        echo "ÉCHEC $etat : la fenêtre n’a pas atteint l’état."
        echecs=$((echecs + 1))
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
        continue
    fi
    image="$sortie/$etat.png"
    import -window "Velmora USB" "$image"
    rm -f "$temoin"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""

    panneau="$(convert "$image" -format '%[pixel:p{5,300}]' info:)"
    couleurs="$(convert "$image" -crop 400x50+20+40 +repage -format '%k' info:)"
    taille="$(convert "$image" -format '%wx%h' info:)"
    if ! grep -q "script=inventaire arguments=conformes" "$scenario/scenario.journal" 2>/dev/null; then
        echo "ÉCHEC $etat : le faux powershell.exe n’a pas servi l’inventaire."
        echecs=$((echecs + 1))
    elif [ "$panneau" != "srgb(18,24,18)" ] || [ "$couleurs" -lt 8 ]; then
        echo "ÉCHEC $etat : panneau $panneau, $couleurs couleurs dans le titre ($image)."
        echecs=$((echecs + 1))
    else
        echo "ok $etat : $image ($taille, panneau $panneau, $couleurs couleurs dans le titre)"
    fi
done
exit $((echecs > 0))
