#!/bin/sh
# Construit les cibles libFuzzer (ASan + UBSan) et lance chacune pour une durée bornée.
# Usage : fuzz/lancer.sh [secondes par cible, 60 par défaut]
set -eu
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
duree=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

for cible in fuzz_entrees fuzz_demande fuzz_evenement fuzz_texte_demande; do
    # Les entrées nouvelles vont dans un dossier jetable : le corpus suivi reste petit.
    travail=$(mktemp -d)
    echo "== $cible ($duree s)"
    dictionnaire=
    [ "$cible" = fuzz_texte_demande ] || dictionnaire=-dict=fuzz/json.dict
    # Le détail de libFuzzer va dans un journal ; il n'est montré qu'en cas d'échec.
    journal="build/fuzz/$cible.journal"
    if ! ASAN_OPTIONS=detect_leaks=1 "build/fuzz/fuzz/$cible" $dictionnaire \
        -max_total_time="$duree" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/$cible-" \
        "$travail" "fuzz/corpus/$cible" >"$journal" 2>&1; then
        tail -n 60 "$journal"
        rm -rf "$travail"
        exit 1
    fi
    grep -E '^stat::number_of_executed_units' "$journal" || true
    rm -rf "$travail"
done
echo "Aucun plantage, aucune fuite, aucun dépassement de temps."
