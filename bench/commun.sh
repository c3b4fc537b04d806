# Outils communs des bancs : chronomètre, mémoire de pointe, archives d'exemple.
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
construction="${VELMORA_CONSTRUCTION:-$racine/build/linux}"
travail="${VELMORA_BANC:-$(mktemp -d /tmp/velmora-banc.XXXXXX)}"
mkdir -p "$travail"
nettoyer() { [ -n "${VELMORA_BANC:-}" ] || rm -rf "$travail"; }
trap nettoyer EXIT

for outil in velmora-usb velmora-exemple velmora-banc-ecriture; do
    if [ ! -x "$construction/$outil" ]; then
        echo "construire d'abord : cmake --preset linux && cmake --build --preset linux" >&2
        exit 1
    fi
done
for outil in openssl igzip /usr/bin/time dd bc; do
    command -v "$outil" >/dev/null || { echo "outil absent : $outil" >&2; exit 1; }
done

maintenant() { date +%s.%N; }
duree() { echo "$2 - $1" | bc -l | awk '{printf "%.2f", $1}'; }
rapport() { echo "$1 / $2" | bc -l | awk '{printf "%.3f", $1}'; }

# Images réalistes (partition système pleine de vrais fichiers) quand l'outil d'exemple
# sait les faire ; sinon les images simples, et le banc le dit.
usage_exemple="$("$construction/velmora-exemple" 2>&1 || true)"
if [[ "$usage_exemple" == *--realiste* ]]; then
    option_realiste=(--realiste)
    echo "images : réalistes (velmora-exemple --realiste)"
else
    option_realiste=()
    echo "images : simples (velmora-exemple sans --realiste)"
fi

# archive TAILLE_MIO : chemin d'une archive d'exemple (créée une fois par dossier).
archive() {
    local chemin="$travail/exemple-$1/velmora-amd64.img.gz"
    if [ ! -f "$chemin" ]; then
        mkdir -p "$(dirname "$chemin")"
        "$construction/velmora-exemple" "${option_realiste[@]}" "$chemin" "$1" >/dev/null
    fi
    echo "$chemin"
}

# Mémoire de pointe (Kio) d'une commande.
pointe_kio() {
    /usr/bin/time -f %M -o "$travail/rss" "$@" >/dev/null 2>&1
    cat "$travail/rss"
}

# Le fichier dans le cache de pages, pour que chaque mesure parte du même état.
chauffer() { cat "$1" >/dev/null; }
