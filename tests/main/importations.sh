#!/usr/bin/env bash
# La table d'importation de l'exécutable ne nomme que des DLL que Windows prend toujours dans
# le dossier système (KnownDLLs) : aucune DLL posée à côté de l'exécutable n'est chargée avant
# main. Usage : importations.sh EXE [OBJDUMP]
set -euo pipefail
exe="$1"
objdump="${2:-x86_64-w64-mingw32-objdump}"
# KnownDLLs de Windows 10 et 11 qui peuvent servir ici ; ntdll est toujours chargée.
permises=(kernel32.dll user32.dll gdi32.dll shell32.dll ws2_32.dll advapi32.dll msvcrt.dll
    imm32.dll ole32.dll oleaut32.dll shlwapi.dll comdlg32.dll ntdll.dll)
importees="$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')"
if [ -z "$importees" ]; then
    echo "aucune importation lue dans $exe"
    exit 1
fi
echecs=0
while read -r dll; do
    permise=0
    for p in "${permises[@]}"; do [ "$dll" = "$p" ] && permise=1; done
    if [ "$permise" = 0 ]; then
        echo "importée mais hors des DLL du système : $dll"
        echecs=1
    fi
done <<<"$importees"
exit "$echecs"
