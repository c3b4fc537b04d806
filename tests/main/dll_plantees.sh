#!/usr/bin/env bash
# Sous Wine, une DLL nommée comme chacune de celles que le programme ou ses bibliothèques
# chargent à l'exécution, posée à côté de l'exécutable et préférée à celle de Wine
# (WINEDLLOVERRIDES=...=n,b), n'est jamais chargée : ni par --verifier, --lister, --interne,
# ni par la fenêtre (sous Xvfb). Usage : dll_plantees.sh EXE DLL_PLANTEE CONSTRUCTION
# Code 77 : Xvfb absent, rien n'est vérifié.
set -euo pipefail
exe="$1"
plantee="$2"
construction="$(cd "$3" && pwd)"
command -v Xvfb >/dev/null || { echo "Xvfb absent"; exit 77; }

noms=(opengl32 bcrypt bcryptprimitives iphlpapi dwmapi shcore dinput8 xinput1_4 xinput1_3
    xinput9_1_0 xinput1_2 xinput1_1 uxtheme)
dossier="$(mktemp -d /tmp/velmora-dll.XXXXXX)"
# Un préfixe à part : son serveur connaît notre Xvfb, et les autres tests gardent le leur.
export WINEPREFIX="$construction/wineprefix-dll"
export WINEDEBUG="-all,+loaddll"
n=70
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
fenetre=""
nettoyer() {
    if [ -n "$fenetre" ]; then kill "$fenetre" 2>/dev/null || true; fi
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$dossier"
}
trap nettoyer EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 </dev/null || true
    wineserver -w || true
fi

cp "$exe" "$dossier/velmora-usb.exe"
for nom in "${noms[@]}"; do cp "$plantee" "$dossier/$nom.dll"; done
mkdir "$dossier/marques"
export VELMORA_MARQUES="Z:${dossier//\//\\}\\marques"
surcharges="$(IFS=,; echo "${noms[*]}")=n,b;mscoree,mshtml="
export WINEDLLOVERRIDES="$surcharges"
journal="$dossier/journal"

# Une archive quelconque et sa somme : la vérification hache l'archive (CNG) avant de refuser.
printf 'pas une image' | gzip >"$dossier/x.img.gz"
(cd "$dossier" && sha256sum x.img.gz >x.img.gz.sha256)
# Une demande valide vers un port où personne n'écoute.
demande='{"chemin":"x.img.gz","disque":{"identifiant":"PhysicalDrive7","modele":"M","octets":1,"secteur":512,"empreinte":"e"},"confirmation":"PhysicalDrive7","adresse":"127.0.0.1:9","nonce":"0123456789abcdefABCDEF-_01234567"}'
texte="$(printf '%s' "$demande" | base64 -w0 | tr '+/' '-_' | tr -d '=')"

cd "$dossier"
for args in "--verifier x.img.gz" "--lister" "--interne $texte"; do
    # shellcheck disable=SC2086
    timeout 60 wine velmora-usb.exe $args >/dev/null 2>>"$journal" </dev/null || true
done
timeout 60 wine velmora-usb.exe >/dev/null 2>>"$journal" </dev/null &
fenetre=$!
sleep 8

echecs=0
if [ -n "$(ls "$dossier/marques")" ]; then
    echo "DLL plantées chargées : $(ls "$dossier/marques" | tr '\n' ' ')"
    echecs=1
fi
# Le journal du chargeur nomme aussi celles dont l'entrée n'a pas tourné.
prises="$(grep -i "Loaded L\".*velmora-dll" "$journal" | grep -iv 'velmora-usb\.exe' || true)"
if [ -n "$prises" ]; then
    echo "chargées depuis le dossier de l'exécutable :"
    echo "$prises"
    echecs=1
fi
# La fenêtre a bien tourné, avec OpenGL du système.
if ! grep -qi 'Loaded L".*system32\\\\opengl32\.dll' "$journal"; then
    echo "opengl32.dll du système jamais chargée : la fenêtre n'a pas démarré ?"
    grep -i "opengl32" "$journal" | head -5 || true
    echecs=1
fi
exit "$echecs"
