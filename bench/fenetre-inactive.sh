#!/usr/bin/env bash
# Temps processeur de la fenêtre ouverte et inactive sous Xvfb, sur 10 secondes.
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

# Ticks utilisateur + système d'un processus.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

travail="$(mktemp -d)"
if [[ "$programme" == *.exe ]]; then
    export VELMORA_CONSTRUCTION="$(cd "$(dirname "$programme")" && pwd)"
    (cd "$travail" && exec "$racine/cmake/wine.sh" "$programme") &
else
    (cd "$travail" && exec "$programme") &
fi
pid=$!
# Le temps de s'ouvrir et de finir l'inventaire (sans disque ici, il échoue vite).
sleep 4
serveur="$(pgrep -n wineserver || true)"
debut="$(ticks "$pid")"
debut_serveur="$( [ -n "$serveur" ] && ticks "$serveur" || echo 0)"
debut_x="$(ticks "$xvfb")"
sleep "$duree"
fin="$(ticks "$pid")"
fin_serveur="$( [ -n "$serveur" ] && ticks "$serveur" || echo 0)"
fin_x="$(ticks "$xvfb")"
kill -0 "$pid" 2>/dev/null || { echo "La fenêtre s’est fermée pendant la mesure."; exit 1; }
rm -rf "$travail"

pourcent() { awk -v t="$1" -v hz="$hz" -v d="$duree" 'BEGIN { printf "%.2f", 100 * t / hz / d }'; }
echo "programme : $programme"
echo "durée : ${duree} s, $hz ticks/s"
echo "fenêtre : $((fin - debut)) ticks, $(pourcent $((fin - debut))) % d’un cœur"
[ -n "$serveur" ] && echo "wineserver : $((fin_serveur - debut_serveur)) ticks, $(pourcent $((fin_serveur - debut_serveur))) % d’un cœur"
echo "Xvfb : $((fin_x - debut_x)) ticks, $(pourcent $((fin_x - debut_x))) % d’un cœur"
