#!/usr/bin/env bash
# Fabrique dans dist/paquets/ l'archive Windows, le paquet Debian et SHA256SUMS, identiques à
# l'octet d'un clone à l'autre du même commit. Après scripts/dependances.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"

# Des paquets faits d'un arbre modifié diraient venir du commit sans en venir.
if ! commit=$(git rev-parse --verify -q HEAD 2>/dev/null); then
    echo "paquets.sh : il faut un clone git, les paquets portent la date de leur commit." >&2
    exit 1
fi
if [ -n "$(git status --porcelain)" ]; then
    echo "paquets.sh : l’arbre a des modifications non validées ; valide-les (git commit) ou" \
        "mets-les de côté (git stash), sinon les paquets diraient être le commit ${commit:0:12}." >&2
    git status --short >&2
    exit 1
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
# Le python3 de Debian, avec python3-fonttools et le zlib de la machine : pas un autre du PATH.
python=/usr/bin/python3
umask 022

for preset in paquets-linux paquets-windows; do
    cmake --preset "$preset" >/dev/null
    # Le seul exécutable du produit : ni tests, ni outils.
    cmake --build "build/$preset" --target velmora-usb
done
version=$(cat build/paquets-linux/version.txt)
[ "$version" = "$(cat build/paquets-windows/version.txt)" ]

dist="$racine/dist/paquets"
travail="$(mktemp -d "$racine/build/.paquets.XXXXXX")"
trap 'rm -rf "$travail"' EXIT
rm -rf "$dist"
mkdir -p "$dist"

# Tout ce qui entre dans les paquets porte la date du commit et des droits fixes.
normaliser() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# --- Windows : exécutable dépouillé, LISEZMOI, licences relevées dans la carte du lien ---
nom_zip="velmora-usb-$version-windows-x64"
z="$travail/$nom_zip"
mkdir -p "$z"
cp build/paquets-windows/velmora-usb.exe "$z/"
sed "s/@VERSION@/$version/g" ressources/paquets/LISEZMOI.txt.in >"$z/LISEZMOI.txt"
"$python" scripts/paquets.py licences build/paquets-windows/velmora-usb.map .cache/sources \
    "$z/licences"
(cd "$z" && sha256sum velmora-usb.exe >SHA256SUMS)
normaliser "$z"
chmod 0755 "$z/velmora-usb.exe"
"$python" scripts/paquets.py zip "$z" "$nom_zip" "$SOURCE_DATE_EPOCH" "$dist/$nom_zip.zip"

# --- Debian : l'installation de CMake sous /usr, puis les métadonnées du paquet ---
d="$travail/deb"
DESTDIR="$d" cmake --install build/paquets-linux --prefix /usr >/dev/null
# Comme dh_strip : ni la version du compilateur ni les notes hors identifiant de construction.
strip --remove-section=.comment --remove-section=.note "$d/usr/bin/velmora-usb"
gzip -9n "$d/usr/share/man/man1/velmora-usb.1"
doc="$d/usr/share/doc/velmora-usb"
mkdir -p "$doc" "$d/DEBIAN"
cp ressources/paquets/copyright "$doc/copyright"
mainteneur="Projet Velmora <velmora-usb@velmora.example>"
date_commit=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
sed -e "s/@VERSION@/$version/g" -e "s/@MAINTENEUR@/$mainteneur/" -e "s/@DATE@/$date_commit/" \
    ressources/paquets/changelog.in | gzip -9n >"$doc/changelog.gz"
# L'action PolicyKit doit nommer le chemin installé, celui que pkexec acceptera de lancer.
grep -q '"org.freedesktop.policykit.exec.path">/usr/bin/velmora-usb<' \
    "$d/usr/share/polkit-1/actions/org.velmora.usb.policy"
# dpkg-shlibdeps veut un debian/control ; les bibliothèques liées donnent les dépendances.
mkdir -p "$travail/shlibs/debian"
printf 'Source: velmora-usb\n\nPackage: velmora-usb\nArchitecture: amd64\n' \
    >"$travail/shlibs/debian/control"
dependances=$(cd "$travail/shlibs" && dpkg-shlibdeps -O "$d/usr/bin/velmora-usb" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$dependances" ]
normaliser "$d"
chmod 0755 "$d/usr/bin/velmora-usb"
sed -e "s/@VERSION@/$version/" -e "s/@MAINTENEUR@/$mainteneur/" \
    -e "s/@TAILLE@/$("$python" scripts/paquets.py taille-installee "$d")/" \
    -e "s/@DEPENDANCES@/$dependances, pkexec/" ressources/paquets/control.in >"$d/DEBIAN/control"
(cd "$d" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
normaliser "$d/DEBIAN"
nom_deb="velmora-usb_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$d" "$dist/$nom_deb" >/dev/null

(cd "$dist" && sha256sum "$nom_zip.zip" "$nom_deb" >SHA256SUMS)
echo "Paquets du commit ${commit:0:12} (version $version) dans dist/paquets :"
(cd "$dist" && ls -l --time-style=+ "$nom_zip.zip" "$nom_deb" SHA256SUMS | awk '{print "  " $NF, $5, "octets"}')
