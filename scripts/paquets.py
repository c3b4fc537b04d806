#!/usr/bin/env python3
"""Aides de scripts/paquets.sh : licences d'après la carte du lien, archive zip reproductible,
taille installée d'un paquet Debian."""
import argparse
import glob
import os
import re
import subprocess
import sys
import time
import zipfile

DOC = "/usr/share/doc"
# Celle des trois polices intégrées dont la licence couvre les deux autres.
POLICE_DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Paquet Debian d'un fichier venu du système → composant.
COMPOSANTS_PAQUETS = {
    "mingw-w64-x86-64-dev": "mingw-w64",
    "gcc-mingw-w64-x86-64-posix": "gcc",
    "g++-mingw-w64-x86-64-posix": "gcc",
    "libz-mingw-w64-dev": "zlib",
}

TITRES = {
    "projet": "velmora-usb lui-même",
    "imgui": "Dear ImGui (licence MIT)",
    "stb": "stb_truetype, stb_rect_pack et stb_textedit, fournis avec Dear ImGui (MIT ou domaine public)",
    "gl3w": "Chargeur OpenGL du moteur OpenGL 3 de Dear ImGui, dérivé de gl3w (domaine public)",
    "glfw": "GLFW (licence zlib)",
    "isal": "ISA-L d’Intel (licence BSD à 3 clauses)",
    "dejavu": "Polices DejaVu Sans, DejaVu Sans Bold et DejaVu Sans Mono Bold, intégrées en partie",
    "mingw-w64": "Bibliothèques d’exécution de MinGW-w64 (CRT, bibliothèques d’importation)",
    "winpthreads": "winpthreads de MinGW-w64 (fils POSIX)",
    "gcc": "libstdc++ et libgcc de GCC (GPL 3 avec l’exception des bibliothèques d’exécution de GCC)",
    "zlib": "zlib",
}


def lire(chemin):
    with open(chemin, encoding="utf-8") as f:
        return f.read()


def unique(motif):
    trouves = sorted(glob.glob(motif))
    if len(trouves) != 1:
        sys.exit(f"paquets.py : {motif} attendu une fois, trouvé {len(trouves)} fois.")
    return trouves[0]


def entrees_carte(carte):
    """Membres d'archives retenus par l'éditeur de liens et objets chargés directement."""
    entrees = set()
    section_membres = False
    for ligne in lire(carte).splitlines():
        if ligne.startswith("Archive member included"):
            section_membres = True
            continue
        if section_membres and ligne and not ligne[0].isspace():
            if "(" not in ligne or not ligne.endswith(")"):
                section_membres = False
            else:
                archive, membre = ligne[:-1].split("(", 1)
                entrees.add((os.path.normpath(archive), membre))
                continue
        if ligne.startswith("LOAD ") and not ligne.endswith(".a") and ligne != "LOAD dll stuff":
            entrees.add((os.path.normpath(ligne[5:]), ""))
    return entrees


def paquet_de(chemin):
    r = subprocess.run(["dpkg-query", "-S", chemin], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    return r.stdout.split(":", 1)[0]


def composants_de(fichier, membre, paquets):
    """Composants qu'apporte une entrée de la carte ; None si elle n'est pas connue."""
    nom = os.path.basename(fichier)
    if os.path.isabs(fichier) and fichier.startswith("/usr/"):
        paquet = paquet_de(fichier)
        composant = COMPOSANTS_PAQUETS.get(paquet)
        if composant is None:
            return None
        paquets.setdefault(composant, set()).add(paquet)
        if nom in ("libpthread.a", "libwinpthread.a"):
            return ["winpthreads"]
        return [composant]
    if nom == "libisal.a":
        return ["isal"]
    if nom == "libglfw3.a":
        return ["glfw"]
    if nom == "libimgui.a":
        if membre.startswith(("imgui_draw.", "imgui_widgets.")):
            return ["imgui", "stb"]
        if membre.startswith("imgui_impl_opengl3."):
            return ["imgui", "gl3w"]
        return ["imgui"]
    if nom.startswith("libvelmora_") and nom.endswith(".a"):
        return ["dejavu" if membre.startswith("polices_integrees.") else "projet"]
    if not os.path.isabs(fichier) and fichier.endswith((".obj", ".res")):
        return ["projet"]
    return None


def bloc(texte, debut, fin):
    i = texte.index(debut)
    return texte[i : texte.index(fin, i)]


def paragraphes_dep5(texte, motif):
    """Paragraphes Files d'une copyright Debian qui nomment motif, et leurs licences."""
    paragraphes = [p.strip("\n") for p in re.split(r"\n[ \t]*\n", texte)]
    # Les tests de la bibliothèque ne sont pas dans le .exe.
    retenus = [p for p in paragraphes if p.startswith("Files:")
               and motif in p.split("Copyright:", 1)[0] and "tests" not in p.split("Copyright:", 1)[0]]
    licences = set()
    for p in retenus:
        for ligne in p.splitlines():
            if ligne.startswith("License:"):
                for nom in ligne[8:].replace(" or ", " and ").split(" and "):
                    licences.add(nom.strip())
    autonomes = [p for p in paragraphes if p.startswith("License:")
                 and p.splitlines()[0][8:].strip() in licences and "\n" in p]
    return "\n\n".join(retenus + autonomes) + "\n"


def textes(composant, sources, paquets):
    """(nom de fichier, texte) de la licence d'un composant."""
    if composant == "imgui":
        return [("imgui.txt", lire(unique(f"{sources}/imgui-*/LICENSE.txt")))]
    if composant == "stb":
        entete = lire(unique(f"{sources}/imgui-*/imstb_truetype.h"))
        return [("stb.txt", bloc(entete, "This software is available under 2 licenses", "*/"))]
    if composant == "gl3w":
        entete = lire(unique(f"{sources}/imgui-*/backends/imgui_impl_opengl3_loader.h"))
        texte = bloc(entete, " * This is free and unencumbered", "*/")
        return [("gl3w.txt", "\n".join(l[3:] for l in texte.splitlines()) + "\n")]
    if composant == "glfw":
        return [("glfw.txt", lire(unique(f"{sources}/glfw3-*/LICENSE.md")))]
    if composant == "isal":
        return [("isa-l.txt", lire(unique(f"{sources}/libisal-*/LICENSE")))]
    if composant == "dejavu":
        # Le texte que portent les polices elles-mêmes : il nomme aussi les glyphes d'Arev,
        # que la copyright Debian de fonts-dejavu-core omet.
        from fontTools.ttLib import TTFont

        police = TTFont(POLICE_DEJAVU)
        nom = police["name"]
        return [("dejavu.txt", nom.getDebugName(0).strip() + "\n\n" + nom.getDebugName(13).rstrip() + "\n")]
    if composant == "winpthreads":
        copyright_mingw = lire(f"{DOC}/{min(paquets['winpthreads'])}/copyright")
        return [("winpthreads.txt", paragraphes_dep5(copyright_mingw, "winpthreads"))]
    if composant == "gcc":
        return [("gcc.txt", lire(f"{DOC}/{min(paquets['gcc'])}/copyright")),
                ("GPL-3.txt", lire("/usr/share/common-licenses/GPL-3"))]
    return [(f"{composant}.txt", lire(f"{DOC}/{min(paquets[composant])}/copyright"))]


def licences(args):
    paquets = {}
    trouves = {}
    inconnus = []
    for fichier, membre in sorted(entrees_carte(args.carte)):
        composants = composants_de(fichier, membre, paquets)
        if composants is None:
            inconnus.append(f"{fichier}({membre})" if membre else fichier)
            continue
        for c in composants:
            # Jamais de chemin du clone ni du cache : le nom seul de ce qui n'est pas du système.
            affiche = fichier if fichier.startswith("/usr/") else os.path.basename(fichier)
            trouves.setdefault(c, set()).add(affiche)
    if "dejavu" in trouves:
        paquets["dejavu"] = {paquet_de(POLICE_DEJAVU)}
    if "mingw-w64" in paquets:
        paquets.setdefault("winpthreads", paquets["mingw-w64"])

    if inconnus:
        sys.exit("Carte du lien : composants sans licence connue :\n  " + "\n  ".join(inconnus))
    os.makedirs(args.sortie, exist_ok=True)
    index = ["Composants embarqués dans velmora-usb.exe et leurs licences.",
             "Chaque composant a été relevé dans la carte de l’éditeur de liens.", ""]
    for c in sorted(trouves, key=list(TITRES).index):
        index.append(TITRES[c])
        if c != "projet":
            for nom, texte in textes(c, args.sources, paquets):
                with open(os.path.join(args.sortie, nom), "w", encoding="utf-8") as f:
                    f.write(texte)
                index.append(f"  licence : {nom}")
        if c in paquets:
            index.append("  paquet Debian : " + ", ".join(sorted(paquets[c])))
        index.append("  dans la carte : " + ", ".join(sorted(trouves[c])))
        index.append("")
    with open(os.path.join(args.sortie, "COMPOSANTS.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(index))


def archive_zip(args):
    """Zip identique à l'octet : ordre trié, date et droits fixes, mêmes métadonnées."""
    date = time.gmtime(max(int(args.date), 315532800))[:6]
    fichiers = []
    for racine, dossiers, noms in os.walk(args.dossier):
        dossiers.sort()
        for nom in noms:
            fichiers.append(os.path.relpath(os.path.join(racine, nom), args.dossier))
    with zipfile.ZipFile(args.zip, "w") as z:
        for relatif in sorted(fichiers):
            chemin = os.path.join(args.dossier, relatif)
            info = zipfile.ZipInfo(f"{args.prefixe}/{relatif}", date_time=date)
            info.create_system = 3
            droits = 0o755 if os.access(chemin, os.X_OK) else 0o644
            info.external_attr = (0o100000 | droits) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(chemin, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)


def taille_installee(args):
    """Installed-Size comme dpkg-gencontrol : Kio arrondis par fichier, 1 par dossier ou lien."""
    total = 0
    for racine, dossiers, noms in os.walk(args.dossier):
        dossiers[:] = [d for d in dossiers if d != "DEBIAN"]
        total += len(dossiers)
        for nom in noms:
            chemin = os.path.join(racine, nom)
            total += 1 if os.path.islink(chemin) else (os.path.getsize(chemin) + 1023) // 1024
    print(total)


def main():
    p = argparse.ArgumentParser()
    sous = p.add_subparsers(required=True)
    l = sous.add_parser("licences")
    l.add_argument("carte")
    l.add_argument("sources")
    l.add_argument("sortie")
    l.set_defaults(f=licences)
    z = sous.add_parser("zip")
    z.add_argument("dossier")
    z.add_argument("prefixe")
    z.add_argument("date")
    z.add_argument("zip")
    z.set_defaults(f=archive_zip)
    t = sous.add_parser("taille-installee")
    t.add_argument("dossier")
    t.set_defaults(f=taille_installee)
    args = p.parse_args()
    args.f(args)


if __name__ == "__main__":
    main()
