#!/usr/bin/env bash
# scripts/paquets.sh lancé deux fois, depuis deux clones du commit courant dans deux dossiers,
# à deux moments et sous deux umask : les artefacts doivent être identiques à l'octet, sans
# chemin du clone ni du cache. Puis l'archive et le paquet sont ouverts et leurs exécutables
# vérifient l'image d'exemple, l'un sous Wine, l'autre depuis l'arbre extrait du paquet.
# Usage : paquets.sh SOURCE VELMORA_EXEMPLE
set -euo pipefail
source="$1"
exemple="$2"

if ! commit=$(git -C "$source" rev-parse --verify -q HEAD); then
    echo "Pas de dépôt git : rien à reconstruire."
    exit 77
fi
if [ -n "$(git -C "$source" status --porcelain)" ]; then
    echo "Note : l’arbre a des modifications non validées ; ce test éprouve le commit" \
        "${commit:0:12} seul, sans elles."
fi
cache_source="$(realpath "$source/.cache")"
if [ ! -d "$cache_source/sources" ] || [ ! -f "$cache_source/isal-mingw/lib/libisal.a" ]; then
    echo "Sources de .cache absentes : lance « bash scripts/dependances.sh »." >&2
    exit 1
fi

tmp="$(mktemp -d)"
nettoyer() {
    [ -d "$tmp/wine" ] && WINEPREFIX="$tmp/wine" wineserver -k 2>/dev/null || true
    rm -rf "$tmp"
}
trap nettoyer EXIT
echec() {
    echo "ÉCHEC : $*" >&2
    exit 1
}

# Chaque clone a sa copie du cache : ses chemins diffèrent aussi d'un clone à l'autre.
construire() {
    local clone="$1"
    git clone -q --no-hardlinks "$source" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    mkdir "$clone/.cache"
    cp -a "$cache_source/sources" "$cache_source/isal-mingw" "$clone/.cache/"
    (cd "$clone" && bash scripts/paquets.sh) >"$clone.journal" 2>&1 ||
        { tail -n 30 "$clone.journal" >&2; echec "scripts/paquets.sh dans $clone"; }
}
un="$tmp/un/velmora-usb"
deux="$tmp/deux/un autre dossier/velmora-usb"
mkdir -p "$(dirname "$un")" "$(dirname "$deux")"
debut=$(date +%s)
construire "$un"
(umask 077 && construire "$deux")
echo "Deux constructions en $(($(date +%s) - debut)) s."

artefacts=$(cd "$un/dist/paquets" && ls)
[ "$(echo "$artefacts" | wc -l)" = 3 ] || echec "trois artefacts attendus : $artefacts"
for a in $artefacts; do
    cmp "$un/dist/paquets/$a" "$deux/dist/paquets/$a" || echec "$a diffère d’un clone à l’autre"
done
(cd "$un/dist/paquets" && sha256sum --quiet -c SHA256SUMS) || echec "SHA256SUMS faux"
echo "Artefacts identiques à l'octet :"
(cd "$un/dist/paquets" && sed 's/^/  /' SHA256SUMS)

# Un arbre modifié ne fait pas de paquets qui prétendraient être le commit.
echo "// essai" >>"$deux/src/main/main.cpp"
if (cd "$deux" && bash scripts/paquets.sh) >"$tmp/modifie.journal" 2>&1; then
    echec "paquets.sh a accepté un arbre modifié"
fi
grep -q "modifications non validées" "$tmp/modifie.journal" || echec "refus sans explication"

zip=$(cd "$un/dist/paquets" && ls velmora-usb-*-windows-x64.zip)
deb=$(cd "$un/dist/paquets" && ls velmora-usb_*_amd64.deb)
version="${deb#velmora-usb_}"
version="${version%_amd64.deb}"
[ "$zip" = "velmora-usb-$version-windows-x64.zip" ] || echec "versions différentes : $zip $deb"
projet=$(sed -n 's/^project(velmora-usb VERSION \([0-9.]*\) .*/\1/p' "$un/CMakeLists.txt")
[ "$version" = "$projet" ] || echec "version $version, projet CMake $projet"

image="$tmp/image/velmora-amd64.img.gz"
mkdir -p "$tmp/image"
"$exemple" "$image" 8 >/dev/null
attendu="Image Velmora valide, 8388608 octets décompressés."

# --- L'archive Windows ---
x="$tmp/zip"
/usr/bin/python3 -m zipfile -e "$un/dist/paquets/$zip" "$x"
w="$x/velmora-usb-$version-windows-x64"
(cd "$w" && sha256sum --quiet -c SHA256SUMS) || echec "SHA256SUMS de l’archive faux"
for f in LISEZMOI.txt licences/COMPOSANTS.txt licences/imgui.txt licences/stb.txt \
    licences/glfw.txt licences/isa-l.txt licences/dejavu.txt licences/mingw-w64.txt \
    licences/winpthreads.txt licences/gcc.txt licences/GPL-3.txt; do
    [ -s "$w/$f" ] || echec "$f absent de l’archive"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$w/licences/gcc.txt" || echec "exception de GCC absente"
grep -q "Arev Fonts Copyright" "$w/licences/dejavu.txt" || echec "licence d’Arev absente"
# Sorties lues en entier : grep -q fermerait le tube avant la fin (pipefail).
grep -qx "$version" <<<"$(strings -el "$w/velmora-usb.exe")" || echec "version absente des ressources"
fixe=$(/usr/bin/python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
i = d.index(struct.pack("<I", 0xFEEF04BD))
v = struct.unpack("<8H", d[i + 8 : i + 24])
print(f"{v[1]}.{v[0]}.{v[3]}.{v[2]} {v[5]}.{v[4]}.{v[7]}.{v[6]}")' "$w/velmora-usb.exe")
[ "$fixe" = "$version.0 $version.0" ] || echec "FILEVERSION et PRODUCTVERSION : $fixe"
grep -q "^Time/Date.*1970" <<<"$(x86_64-w64-mingw32-objdump -p "$w/velmora-usb.exe")" ||
    echec "date dans l’en-tête PE"
export WINEPREFIX="$tmp/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 </dev/null || true
# Un serveur persistant et ses services lancés hors de nos flux : sinon ils gardent ouverte la
# sortie capturée de la commande suivante, qui attendrait leur fin.
wineserver -p >/dev/null 2>&1 </dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
sortie=$(wine "$w/velmora-usb.exe" --verifier "Z:$image" </dev/null 2>&1 | tr -d '\r') ||
    echec "velmora-usb.exe --verifier : $sortie"
[ "$sortie" = "$attendu" ] || echec "velmora-usb.exe --verifier a écrit : $sortie"

# --- Le paquet Debian, extrait et jamais installé ---
r="$tmp/deb"
dpkg-deb -x "$un/dist/paquets/$deb" "$r"
for f in usr/bin/velmora-usb usr/share/applications/velmora-usb.desktop \
    usr/share/icons/hicolor/scalable/apps/velmora-usb.svg \
    usr/share/polkit-1/actions/org.velmora.usb.policy usr/share/doc/velmora-usb/copyright \
    usr/share/man/man1/velmora-usb.1.gz; do
    [ -s "$r/$f" ] || echec "$f absent du paquet"
done
grep -q '"org.freedesktop.policykit.exec.path">/usr/bin/velmora-usb<' \
    "$r/usr/share/polkit-1/actions/org.velmora.usb.policy" || echec "exec.path de PolicyKit"
desktop-file-validate "$r/usr/share/applications/velmora-usb.desktop" ||
    echec "desktop-file-validate"
controle=$(dpkg-deb -f "$un/dist/paquets/$deb" Version Depends Recommends)
grep -qx "Version: $version" <<<"$controle" || echec "version du paquet : $controle"
grep -q "^Depends: .*libglfw3.*pkexec" <<<"$controle" || echec "dépendances : $controle"
grep -qx "Recommends: zenity | kdialog" <<<"$controle" || echec "recommandations : $controle"
sortie=$("$r/usr/bin/velmora-usb" --verifier "$image" 2>&1) || echec "velmora-usb --verifier : $sortie"
[ "$sortie" = "$attendu" ] || echec "velmora-usb --verifier a écrit : $sortie"

# Ni le clone ni le cache ne laissent leur chemin dans les binaires.
for b in "$w/velmora-usb.exe" "$r/usr/bin/velmora-usb"; do
    if strings -a "$b" | grep -F -e "$tmp" -e "$source" -e "$cache_source" -e .cache/; then
        echec "chemin de construction dans $b"
    fi
done

lintian "$un/dist/paquets/$deb" >"$tmp/lintian" 2>&1 || true
grep -v "root privileges" "$tmp/lintian" || true
if grep -q "^E:" "$tmp/lintian"; then echec "lintian signale des erreurs"; fi
echo "Paquets reproductibles et vérifiés en $(($(date +%s) - debut)) s."
