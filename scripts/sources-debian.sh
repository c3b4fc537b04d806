#!/usr/bin/env bash
# Sources Debian des bibliothèques compilées pour Windows (aucun paquet MinGW ne les fournit),
# chacune extraite dans DOSSIER_CACHE/PAQUET-VERSION. Usage : sources-debian.sh DOSSIER_CACHE
# PAQUET... Appelé par scripts/dependances.sh ; idempotent : rien n'est refait pour un paquet
# déjà là.
set -euo pipefail

cache="${1:?dossier du cache attendu}"
shift
[ $# -gt 0 ] || { echo "Paquets sources attendus." >&2; exit 1; }
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"

# Un arbre n'arrive dans le cache qu'une fois extrait en entier (déplacé d'un seul coup).
present() { compgen -G "$cache/$1-[0-9]*/" >/dev/null; }
manquants() {
    local p
    for p in "$@"; do present "$p" || echo "$p"; done
}

[ -z "$(manquants "$@")" ] && exit 0

# Un verrou : deux installations en parallèle ne doivent pas télécharger à moitié.
exec 9>"$cache/.verrou"
flock 9
mapfile -t a_chercher < <(manquants "$@")
[ ${#a_chercher[@]} -eq 0 ] && exit 0

# apt-get source veut une entrée deb-src ; on la copie de l'entrée Debian, dans un fichier à nous.
entree_src=/etc/apt/sources.list.d/velmora-deb-src.sources
if ! apt-get source --print-uris "${a_chercher[0]}" >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Ajouter une entrée deb-src demande les droits root." >&2
        exit 1
    fi
    # Debian 12 écrit ses sources au format deb822 (images officielles) ou sur une ligne
    # (installation classique) : les deux sont pris en charge.
    origine=/etc/apt/sources.list.d/debian.sources
    if [ -f "$origine" ]; then
        sed -e 's/^Types:.*/Types: deb-src/' "$origine" >"$entree_src.tmp"
        mv "$entree_src.tmp" "$entree_src"
    elif grep -qE '^deb[[:space:]]' /etc/apt/sources.list 2>/dev/null; then
        entree_src=/etc/apt/sources.list.d/velmora-deb-src.list
        sed -n -e 's/^deb\([[:space:]]\)/deb-src\1/p' /etc/apt/sources.list >"$entree_src.tmp"
        mv "$entree_src.tmp" "$entree_src"
    else
        echo "Aucune source Debian trouvée : impossible d’ajouter deb-src." >&2
        exit 1
    fi
    for essai in 1 2 3 4 5; do
        apt-get update -qq && break
        sleep 5
    done
fi

# Dans un dossier temporaire puis déplacé : jamais d'arbre à moitié extrait dans le cache.
travail="$(mktemp -d "$cache/.travail.XXXXXX")"
trap 'rm -rf "$travail"' EXIT
# Téléchargement en root : pas de bac à sable _apt (le dossier de travail est à root).
(cd "$travail" && apt-get source -qq -o APT::Sandbox::User=root "${a_chercher[@]}" >/dev/null)
for nom in "${a_chercher[@]}"; do
    for dossier in "$travail/$nom"-*/; do
        [ -d "$dossier" ] || continue
        cible="$cache/$(basename "$dossier")"
        rm -rf "$cible"
        mv "$dossier" "$cible"
    done
done
[ -z "$(manquants "$@")" ]
