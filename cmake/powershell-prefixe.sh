#!/usr/bin/env bash
# Fixtures de CTest pour les tests Windows : le powershell.exe du dossier système du préfixe
# Wine (WINEPREFIX, sinon celui de VELMORA_CONSTRUCTION).
#   powershell-prefixe.sh installer FAUX   le faux des tests à la place de celui de Wine
#   powershell-prefixe.sh retirer          aucun powershell.exe (préfixe « sans PowerShell »)
set -euo pipefail
action="${1:?installer ou retirer}"
construction="${VELMORA_CONSTRUCTION:?dossier de construction attendu}"
export WINEPREFIX="${WINEPREFIX:-$construction/wineprefix}"

# Le préfixe et son serveur d'abord, par le lanceur des tests.
"$(dirname "$0")/wine.sh" cmd /c exit >/dev/null 2>&1 </dev/null

cible="$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
(
    flock 9
    case "$action" in
    installer)
        faux="${2:?faux powershell.exe attendu}"
        mkdir -p "$(dirname "$cible")"
        # Copie puis renommage : un test qui exécute l'ancien garde son fichier intact.
        if ! cmp -s "$faux" "$cible"; then
            cp "$faux" "$cible.neuf"
            mv -f "$cible.neuf" "$cible"
        fi
        ;;
    retirer) rm -f "$cible" ;;
    *)
        echo "Action inconnue : $action" >&2
        exit 2
        ;;
    esac
) 9>"$construction/.wine.verrou"
