#!/usr/bin/env bash
# Temps processeur de la fenêtre ouverte sous Xvfb, sur 10 secondes : inactive, pendant la roue
# de l'inventaire, puis pendant une installation factice qui avance d'un pour cent toutes les
# 300 ms (programme d'essai et faux powershell.exe de la construction).
# Usage : bench/fenetre-inactive.sh [EXECUTABLE] [DUREE_S]
# Par défaut build/linux/velmora-usb ; un .exe passe par Wine (cmake/wine.sh), et le
# temps de wineserver est compté à part. Affiche des chiffres, ne juge rien.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
programme="$(realpath "${1:-$racine/build/linux/velmora-usb}")"
duree="${2:-10}"
hz="$(getconf CLK_TCK)"

command -v Xvfb >/dev/null || { echo "Xvfb absent."; exit 1; }
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=""
nettoyer() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    kill "$xvfb" 2>/dev/null || true
}
trap nettoyer EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"

# Le wineserver du préfixe de la construction. Il se détache (son parent est init) et la
# machine en fait tourner d'autres : on le reconnaît à son dossier de travail, que Wine nomme
# d'après le périphérique et l'inode du préfixe.
serveur_wine() {
    local prefixe="${WINEPREFIX:-$construction/wineprefix}" nom p
    nom="server-$(stat -c %D "$prefixe")-$(printf %x "$(stat -c %i "$prefixe")")"
    for p in $(pgrep wineserver || true); do
        if [[ "$(readlink "/proc/$p/cwd" 2>/dev/null)" == */"$nom" ]]; then
            echo "$p"
            return
        fi
    done
}

# Ticks utilisateur + système d'un processus.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
pourcent() { awk -v t="$1" -v hz="$hz" -v d="$duree" 'BEGIN { printf "%.2f", 100 * t / hz / d }'; }

# Lance la fenêtre, attend qu'elle soit établie, mesure `duree` secondes. $1 : libellé.
mesurer() {
    local libelle="$1"
    shift
    local travail
    travail="$(mktemp -d)"
    if [[ "$1" == *.exe ]]; then
        export VELMORA_CONSTRUCTION="$construction"
        (cd "$travail" && exec "$racine/cmake/wine.sh" "$@") &
    else
        (cd "$travail" && exec "$@") &
    fi
    pid=$!
    # Le temps de s'ouvrir (et, pour l'inactive, de finir l'inventaire).
    sleep 4
    local serveur debut debut_serveur debut_x fin fin_serveur fin_x
    serveur=""
    [[ "$1" == *.exe ]] && serveur="$(serveur_wine)"
    debut="$(ticks "$pid")"
    debut_serveur="$([ -n "$serveur" ] && ticks "$serveur" || echo 0)"
    debut_x="$(ticks "$xvfb")"
    sleep "$duree"
    fin="$(ticks "$pid")"
    fin_serveur="$([ -n "$serveur" ] && ticks "$serveur" || echo 0)"
    fin_x="$(ticks "$xvfb")"
    kill -0 "$pid" 2>/dev/null || { echo "La fenêtre s’est fermée pendant la mesure."; exit 1; }
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    rm -rf "$travail"
    echo "$libelle : fenêtre $((fin - debut)) ticks, $(pourcent $((fin - debut))) % d’un cœur ;" \
        "Xvfb $(pourcent $((fin_x - debut_x))) %" \
        "$([ -n "$serveur" ] && echo "; wineserver $(pourcent $((fin_serveur - debut_serveur))) %")"
}

construction="$(cd "$(dirname "$programme")" && pwd)"
echo "programme : $programme"
echo "durée : ${duree} s, $hz ticks/s"
mesurer "inactive" "$programme"

# La roue de l'inventaire : le programme d'essai, dont le faux powershell.exe tarde 60 s.
essai="$construction/velmora-essai-fenetre"
[[ "$programme" == *.exe ]] && essai="$essai.exe"
faux="$construction/faux_powershell/powershell.exe"
if [ -x "$essai" ] || [ -f "$essai" ]; then
    scenario="$(mktemp -d)"
    : >"$scenario/vide"
    echo "[]" >"$scenario/cles.json"
    echo "appel script=inventaire sortie=cles.json erreur=vide delai=60000" >"$scenario/scenario"
    if [[ "$programme" == *.exe ]]; then
        VELMORA_CONSTRUCTION="$construction" bash "$racine/cmake/powershell-prefixe.sh" installer "$faux"
        export VELMORA_SCENARIO="Z:$scenario/scenario"
        mesurer "roue" "$essai" "Z:$scenario"
    else
        export VELMORA_SCENARIO="$scenario/scenario"
        PATH="$(dirname "$faux"):$PATH" mesurer "roue" "$essai" "$scenario"
    fi
    # Un scénario neuf : le faux powershell.exe compte ses appels dans son journal.
    rm -rf "$scenario"
    scenario="$(mktemp -d)"
    : >"$scenario/vide"
    echo "appel script=inventaire sortie=cles.json erreur=vide delai=0" >"$scenario/scenario"
    [[ "$programme" == *.exe ]] && export VELMORA_SCENARIO="Z:$scenario/scenario" ||
        export VELMORA_SCENARIO="$scenario/scenario"
    cat >"$scenario/cles.json" <<'JSON'
[{"Number":2,"FriendlyName":"SanDisk Ultra","Size":16008609792,"LogicalSectorSize":512,"Path":"usbstor#disk&ven_sandisk&prod_ultra#4c530001","UniqueId":"4C530001"}]
JSON
    export VELMORA_ESSAI_PROGRESSION=1
    if [[ "$programme" == *.exe ]]; then
        mesurer "progression" "$essai" "Z:$scenario"
    else
        PATH="$(dirname "$faux"):$PATH" mesurer "progression" "$essai" "$scenario"
    fi
    unset VELMORA_ESSAI_PROGRESSION
    rm -rf "$scenario"
else
    echo "roue : $essai absent, non mesurée"
fi
