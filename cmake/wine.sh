#!/usr/bin/env bash
# Lance un .exe de test sous Wine, dans le préfixe propre à l'arbre de construction, et rien
# d'autre : le faux powershell.exe y est posé (ou retiré) par les fixtures de CTest
# (cmake/powershell-prefixe.sh). Le préfixe est créé au premier usage, sans bruit ; un
# wineserver persistant évite de payer son démarrage à chaque test.
set -euo pipefail
construction="${VELMORA_CONSTRUCTION:-$(cd "$(dirname "$0")/.." && pwd)/build/windows}"
export WINEPREFIX="${WINEPREFIX:-$construction/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$construction"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 9>&- || true
        wineserver -w 9>&- || true
    fi
    # Un serveur neuf : démarrer ses services de fond détachés de nos flux, sinon ils les
    # gardent ouverts et CTest attend leur fin. Sous le verrou, pour qu'un seul test le fasse.
    if wineserver -p60 >/dev/null 2>&1 </dev/null 9>&-; then
        wine cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
    fi
) 9>"$construction/.wine.verrou"
exec wine "$@"
