# Outils communs des bancs : chronomètre, mémoire de pointe, archives d'exemple, paires
# alternées, charge facultative.
# VELMORA_PAIRES : paires A B A B … de chaque comparaison (5 au moins, 5 par défaut).
# VELMORA_CHARGE=N : N boucles occupées tournent pendant tout le banc (par exemple $(nproc)
# pour charger tous les cœurs), chacune bornée à VELMORA_CHARGE_S secondes (600 par défaut) et
# arrêtée à la fin du banc.
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
construction="${VELMORA_CONSTRUCTION:-$racine/build/linux}"
travail="${VELMORA_BANC:-$(mktemp -d /tmp/velmora-banc.XXXXXX)}"
mkdir -p "$travail"
paires="${VELMORA_PAIRES:-5}"
[[ "$paires" =~ ^[0-9]+$ ]] && ((paires >= 5)) || paires=5
charge=()
nettoyer() {
    if ((${#charge[@]} > 0)); then
        kill "${charge[@]}" 2>/dev/null || true
        wait "${charge[@]}" 2>/dev/null || true
    fi
    [ -n "${VELMORA_BANC:-}" ] || rm -rf "$travail"
}
trap nettoyer EXIT
trap 'exit 130' INT TERM

for outil in velmora-usb velmora-exemple velmora-banc-ecriture; do
    if [ ! -x "$construction/$outil" ]; then
        echo "construire d'abord : cmake --preset linux && cmake --build --preset linux" >&2
        exit 1
    fi
done
for outil in sha256sum igzip /usr/bin/time dd bc timeout; do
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

# La charge demandée, puis ce que le système en voit.
if [[ "${VELMORA_CHARGE:-0}" =~ ^[0-9]+$ ]] && ((${VELMORA_CHARGE:-0} > 0)); then
    for ((i = 0; i < VELMORA_CHARGE; i++)); do
        timeout "${VELMORA_CHARGE_S:-600}" sh -c 'while :; do :; done' &
        charge+=($!)
    done
    echo "charge : ${VELMORA_CHARGE} boucles occupées (bornées à ${VELMORA_CHARGE_S:-600} s)"
    sleep 2
fi
echo "uptime :$(uptime | sed 's/.*load average//')"

# chrono_pointe COMMANDE... : durée en secondes sur la sortie ; la mémoire de pointe (Kio) de
# la commande dans "$travail/pointe" ; ce qu'elle écrit va à /dev/null.
chrono_pointe() {
    local t0 t1
    t0=$(maintenant)
    /usr/bin/time -f %M -o "$travail/pointe" "$@" >/dev/null
    t1=$(maintenant)
    echo "$t1 - $t0" | bc -l | awk '{printf "%.3f", $1}'
}

# statistiques VALEURS... : "médiane min max".
statistiques() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.3f %.3f %.3f", m, v[1], v[NR] }'
}

# apparier NOM FONCTION_A FONCTION_B : A B A B … sur `paires` paires. Chaque fonction mesure
# sa commande une fois, écrit sa durée (secondes) sur la sortie et laisse sa mémoire de pointe
# dans "$travail/pointe". Imprime le rapport A / B médian, son écart (min, max), les durées
# médianes et la pointe de chacun ; `rapport_median` et `pointe_a` restent pour l'appelant.
apparier() {
    # Noms locaux à part : les fonctions mesurées voient les variables de l'appelant.
    local _nom="$1" _fa="$2" _fb="$3" _i _ta _tb _pa _pb
    local -a _rapports=() _durees_a=() _durees_b=()
    pointe_a=0
    local _pointe_b=0 _rmin _rmax _ma _mina _maxa _mb _minb _maxb
    for ((_i = 0; _i < paires; _i++)); do
        _ta=$("$_fa")
        _pa=$(tail -n 1 "$travail/pointe")
        _tb=$("$_fb")
        _pb=$(tail -n 1 "$travail/pointe")
        _durees_a+=("$_ta")
        _durees_b+=("$_tb")
        _rapports+=("$(rapport "$_ta" "$_tb")")
        ((_pa > pointe_a)) && pointe_a=$_pa
        ((_pb > _pointe_b)) && _pointe_b=$_pb
    done
    read -r rapport_median _rmin _rmax <<<"$(statistiques "${_rapports[@]}")"
    read -r _ma _mina _maxa <<<"$(statistiques "${_durees_a[@]}")"
    read -r _mb _minb _maxb <<<"$(statistiques "${_durees_b[@]}")"
    echo "$_nom : $paires paires A B, rapport médian $rapport_median (écart $_rmin à $_rmax)"
    echo "  A médiane ${_ma} s ($_mina à $_maxa), pointe ${pointe_a} Kio"
    echo "  B médiane ${_mb} s ($_minb à $_maxb), pointe ${_pointe_b} Kio"
    echo "  rapports : ${_rapports[*]}"
}
