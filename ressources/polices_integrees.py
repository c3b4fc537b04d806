#!/usr/bin/env python3
"""Réduit les polices DejaVu aux plages de glyphes de la fenêtre et les écrit en tableaux C++.

Usage : polices_integrees.py SORTIE.cpp TEXTE.ttf GRAS.ttf CHASSE_FIXE.ttf
Les plages sont celles que charge la fenêtre (interface/polices.cpp)."""
import io
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

PLAGES = [(0x20, 0x17F), (0x2010, 0x205E), (0x20AC, 0x20AC), (0xFFFD, 0xFFFD)]
NOMS = ["texte", "gras", "chasse_fixe"]


def reduire(chemin):
    police = TTFont(chemin)
    options = subset.Options()
    options.hinting = False
    options.layout_features = []
    options.name_IDs = ["*"]  # le nom et la licence restent dans la police
    options.notdef_outline = True
    sous = subset.Subsetter(options)
    sous.populate(unicodes=[c for a, b in PLAGES for c in range(a, b + 1)])
    sous.subset(police)
    tampon = io.BytesIO()
    police.save(tampon)
    return tampon.getvalue()


def main():
    sortie, fichiers = sys.argv[1], sys.argv[2:]
    if len(fichiers) != len(NOMS):
        sys.exit(__doc__)
    lignes = ["// Produit à la construction par ressources/polices_integrees.py : ne pas modifier.",
              '#include "interface/polices_integrees.hpp"', "",
              "namespace velmora::interface {", "", "namespace {"]
    for nom, chemin in zip(NOMS, fichiers):
        donnees = reduire(chemin)
        lignes.append(f"const unsigned char {nom}[] = {{")
        for i in range(0, len(donnees), 20):
            lignes.append("    " + ",".join(str(o) for o in donnees[i:i + 20]) + ",")
        lignes.append("};")
    lignes += ["}  // namespace", ""]
    for nom in NOMS:
        lignes.append(f"PoliceIntegree police_integree_{nom}() {{ return {{{nom}, sizeof {nom}}}; }}")
    lignes += ["", "}  // namespace velmora::interface", ""]
    with open(sortie, "w", encoding="utf-8") as f:
        f.write("\n".join(lignes))


main()
