#!/usr/bin/env bash
# Installe ce qui manque, construit les deux cibles et lance tous les tests :
# Linux, Linux avec ASan et UBSan, Windows sous Wine, puis les cibles de fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependances.sh

journal=$(mktemp)
trap 'rm -f "$journal"; for p in build/windows/wineprefix*; do [ -d "$p" ] && WINEPREFIX="$PWD/$p" wineserver -k 2>/dev/null || true; done' EXIT

echec=0
for preset in linux linux-sanitiseurs windows; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    # Autant de tests à la fois que de cœurs : certains tests mesurent des délais.
    if ! ctest --preset "$preset" -j "$(nproc)" 2>&1 | tee -a "$journal"; then echec=1; fi
done

if [ -f fuzz/lancer.sh ]; then
    echo "=== fuzz ==="
    if ! bash fuzz/lancer.sh; then
        echo "1 failed: fuzz"
        echec=1
    fi
fi

# Bilan de toutes les suites, sur une ligne.
reussis=0
rates=0
while read -r _ _ _ n _ _ _ _ total; do
    reussis=$((reussis + total - n))
    rates=$((rates + n))
done < <(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$journal")
echo "Total: $reussis passed, $rates failed"
exit $echec
