#!/bin/sh
# Construit les cibles libFuzzer (ASan + UBSan) et lance chacune pour une durée bornée, autant
# à la fois que de cœurs. Chaque fuzz/fuzz_<nom>.cpp est une cible, lancée avec son corpus
# fuzz/corpus/fuzz_<nom>/ et, s'il existe, son dictionnaire fuzz/fuzz_<nom>.dict.
# Une entrée qui fait échouer une cible est copiée dans son corpus : à garder comme régression.
# Usage : fuzz/lancer.sh [secondes par cible, 60 par défaut]
set -eu
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
duree=${1:-60}
paralleles=${VELMORA_FUZZ_PARALLELES:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

resultats=$(mktemp -d)
trap 'rm -rf "$resultats"' EXIT

lancer_cible() {
    cible=$1
    mkdir -p "fuzz/corpus/$cible"
    # Les entrées nouvelles vont dans un dossier jetable : le corpus suivi reste petit.
    travail=$(mktemp -d)
    dictionnaire=
    [ -f "fuzz/$cible.dict" ] && dictionnaire="-dict=fuzz/$cible.dict"
    # Le détail de libFuzzer va dans un journal ; il n'est montré qu'en cas d'échec.
    journal="build/fuzz/$cible.journal"
    rm -f build/fuzz/"$cible"-crash-* build/fuzz/"$cible"-leak-* build/fuzz/"$cible"-timeout-* \
        build/fuzz/"$cible"-oom-*
    if ASAN_OPTIONS=detect_leaks=1 "build/fuzz/fuzz/$cible" $dictionnaire \
        -max_total_time="$duree" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/$cible-" \
        "$travail" "fuzz/corpus/$cible" >"$journal" 2>&1; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal")
        echo "$cible : ${executions:-?} exécutions en $duree s, aucun échec" >"$resultats/$cible.ok"
    else
        for artefact in build/fuzz/"$cible"-crash-* build/fuzz/"$cible"-leak-* \
            build/fuzz/"$cible"-timeout-* build/fuzz/"$cible"-oom-*; do
            [ -f "$artefact" ] || continue
            cp "$artefact" "fuzz/corpus/$cible/regression-$(sha1sum "$artefact" | cut -c1-16)"
        done
        {
            echo "== $cible : ÉCHEC"
            tail -n 60 "$journal"
            echo "(l'entrée fautive est copiée dans fuzz/corpus/$cible/regression-* : à corriger puis garder)"
        } >"$resultats/$cible.echec"
    fi
    rm -rf "$travail"
}

# Au plus $paralleles cibles à la fois.
actives=0
cibles=
for source in fuzz/fuzz_*.cpp; do
    cible=$(basename "$source" .cpp)
    cibles="$cibles $cible"
    lancer_cible "$cible" &
    actives=$((actives + 1))
    if [ "$actives" -ge "$paralleles" ]; then
        wait
        actives=0
    fi
done
wait

[ -n "$cibles" ] || {
    echo "Aucune cible dans fuzz/."
    exit 1
}
# Une cible sans bilan s'est arrêtée avant d'en écrire un : c'est un échec aussi.
for cible in $cibles; do
    [ -f "$resultats/$cible.ok" ] || [ -f "$resultats/$cible.echec" ] ||
        echo "== $cible : arrêtée sans bilan" >"$resultats/$cible.echec"
done
cat "$resultats"/*.ok 2>/dev/null || true
if ls "$resultats"/*.echec >/dev/null 2>&1; then
    cat "$resultats"/*.echec
    exit 1
fi
echo "Aucun plantage, aucune fuite, aucun dépassement de temps."
