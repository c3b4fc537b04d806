#!/usr/bin/env bash
# Mène la vraie fenêtre (programme d'essai à installation factice) par de vrais clics et de
# vraies frappes (xdotool) sous Xvfb, à 96, 120, 144 et 192 ppp, et vérifie après chaque pas,
# sans autre entrée, ce qu'il doit montrer : dialogue présent ou parti, ligne choisie, barre
# remplie, ligne d'erreur, texte de succès ; « Parcourir » et les boutons du dialogue dans la
# fenêtre. Une capture PNG par état et par échelle : ETAT-100.png, ETAT-150.png…
# Un .exe passe par Wine, dans un préfixe à lui dont on règle LogPixels ; un dernier passage
# vide le dossier Fonts du préfixe et compare le titre rendu par les polices intégrées.
# Usage : captures.sh ESSAI DOSSIER_CAPTURES DOSSIER_CONSTRUCTION FAUX_POWERSHELL
# Code 77 : un outil manque, rien n'est vérifié.
set -euo pipefail

essai="$1"
sortie="$2"
construction="$(cd "$3" && pwd)"
faux_powershell="$4"
racine="$(cd "$(dirname "$0")/../.." && pwd)"

for outil in Xvfb import convert compare xdotool xprop; do
    if ! command -v "$outil" >/dev/null; then
        echo "$outil absent : captures de la fenêtre sautées."
        exit 77
    fi
done
mkdir -p "$sortie"

windows=""
[[ "$essai" == *.exe ]] && windows=1
travail="$(mktemp -d /tmp/velmora-captures.XXXXXX)"
xvfb=""
pid=""
prefixe="$construction/wineprefix-captures"
# Un programme qui ne part pas au signal (sortie bloquée) ne doit pas figer le test : 5 s, puis -9.
arreter() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
arreter_fenetre() {
    if [ -n "$pid" ]; then
        arreter "$pid"
        pid=""
    fi
}
arreter_ecran() {
    arreter_fenetre
    # Le serveur de Wine tient à cet Xvfb : il part avec lui.
    if [ -n "$windows" ]; then WINEPREFIX="$prefixe" wineserver -k >/dev/null 2>&1 || true; fi
    if [ -n "$xvfb" ]; then arreter "$xvfb"; fi
    xvfb=""
}
trap 'arreter_ecran; rm -rf "$travail"' EXIT
trap 'exit 130' INT TERM

# Un écran libre, à nous seuls, à la résolution voulue : -dpi pour le serveur, Xft.dpi pour
# les programmes (GLFW lit l'échelle là). -noreset garde la ressource entre deux clients.
# Xvfb choisit lui-même un numéro libre (-displayfd) : deux tests lancés en même temps ne
# prennent jamais le même écran.
demarrer_ecran() {
    local ppp="$1"
    rm -f "$travail/ecran"
    Xvfb -displayfd 3 -screen 0 2000x1500x24 -dpi "$ppp" -nolisten tcp -noreset \
        3>"$travail/ecran" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$travail/ecran" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$travail/ecran")"
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$ppp"
}

lanceur=()
chemin_echange="$travail"
if [ -n "$windows" ]; then
    export VELMORA_CONSTRUCTION="$construction"
    export WINEPREFIX="$prefixe"
    lanceur=("$racine/cmake/wine.sh")
    chemin_echange="Z:$travail"
else
    export PATH="$(dirname "$faux_powershell"):$PATH"
fi

# Réglages du préfixe de Wine : résolution et polices (DejaVu, ou aucune).
regler_wine() {
    local ppp="$1" polices="$2"
    bash "$racine/cmake/powershell-prefixe.sh" installer "$faux_powershell"
    local dossier="$prefixe/drive_c/windows/Fonts"
    mkdir -p "$dossier"
    rm -f "$dossier"/DejaVu*.ttf
    if [ "$polices" = dejavu ]; then
        cp /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,Mono,Mono-Bold}.ttf "$dossier/"
    fi
    local registre
    for registre in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        "${lanceur[@]}" reg add "$registre" /v LogPixels /t REG_DWORD /d "$ppp" /f >/dev/null 2>&1
    done
}

cat >"$travail/cles.json" <<'JSON'
[{"Number":2,"FriendlyName":"SanDisk Ultra","Size":16008609792,"LogicalSectorSize":512,"Path":"usbstor#disk&ven_sandisk&prod_ultra#4c530001","UniqueId":"4C530001"},
 {"Number":3,"FriendlyName":"Samsung T7","Size":500107862016,"LogicalSectorSize":4096,"Path":"usbstor#disk&ven_samsung&prod_t7#s5sxnf0r","UniqueId":"S5SXNF0R"}]
JSON
: >"$travail/vide"
# Après un branchement : une clé de plus, en tête de liste.
cat >"$travail/cles3.json" <<'JSON'
[{"Number":5,"FriendlyName":"Kingston DataTraveler","Size":31008000000,"LogicalSectorSize":512,"Path":"usbstor#disk&ven_kingston&prod_dt#a1b2c3","UniqueId":"A1B2C3"},
 {"Number":2,"FriendlyName":"SanDisk Ultra","Size":16008609792,"LogicalSectorSize":512,"Path":"usbstor#disk&ven_sandisk&prod_ultra#4c530001","UniqueId":"4C530001"},
 {"Number":3,"FriendlyName":"Samsung T7","Size":500107862016,"LogicalSectorSize":4096,"Path":"usbstor#disk&ven_samsung&prod_t7#s5sxnf0r","UniqueId":"S5SXNF0R"}]
JSON
# Sept clés : à la taille minimale, la liste repousse le bas du panneau hors de la fenêtre.
{
    echo '[{"Number":2,"FriendlyName":"SanDisk Ultra","Size":16008609792,"LogicalSectorSize":512,"Path":"usbstor#disk&ven_sandisk&prod_ultra#4c530001","UniqueId":"4C530001"}'
    for n in 4 5 6 7 8 9; do
        echo ",{\"Number\":$n,\"FriendlyName\":\"Kingston DataTraveler $n\",\"Size\":31008000000,\"LogicalSectorSize\":512,\"Path\":\"usbstor#disk&ven_kingston&prod_dt#a1b2c$n\",\"UniqueId\":\"A1B2C$n\"}"
    done
    echo ']'
} >"$travail/cles7.json"
cle="SanDisk Ultra · PhysicalDrive2 · 16,0 Go"
erreur="Les droits administrateur n’ont pas été accordés. Sur Linux, vérifie que PolicyKit est disponible."
succes="Clé Velmora installée et vérifiée. Tu peux maintenant l’éjecter."
ejectee="Clé éjectée : tu peux la retirer."
nouvelle="Kingston DataTraveler · PhysicalDrive5 · 31,0 Go"
annulee_ecriture="Installation annulée. La clé a pu être partiellement écrite. Elle reste sans table de partitions : relance l’installation avant de t’en servir."
annulee="Installation annulée."
panneau="srgb(18,24,18)"
fond_dialogue="srgb(26,34,24)"
fond_choisi="srgb(46,67,39)"
choisi_survole="srgb(58,85,49)"
titre_actif="srgb(46,67,39)"
accent="srgb(161,231,110)"
discrete="srgb(163,177,158)"
alerte="srgb(255,190,103)"

echecs=0
nom=""
ox=0
oy=0
image=""
echoue() {
    echo "ÉCHEC $nom : $*"
    echecs=$((echecs + 1))
}

# Rectangle "x0 y0 x1 y1" (entiers, pixels de la fenêtre) du premier élément de ce libellé.
rect() {
    awk -F'\t' -v l="$1" '{ sub(/\r$/, "") } $2 == l { printf "%d %d %d %d\n", $3, $4, $5, $6; exit }' \
        "$travail/disposition" 2>/dev/null
}
attendre_element() {
    for _ in $(seq 300); do
        [ -n "$(rect "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}
# Le programme écrit sous Windows des fins de ligne CRLF.
fenetre_info() { awk -F'\t' '{ sub(/\r$/, "") } $1 == "fenetre" { print $'"$1"'; exit }' "$travail/disposition"; }

# Un vrai clic au centre de l'élément : déplacement, appui et relâchement en un seul lot.
cliquer() {
    local r
    r="$(rect "$1")"
    [ -n "$r" ] || { echoue "élément « $1 » introuvable"; return 0; }
    read -r x0 y0 x1 y1 <<<"$r"
    xdotool mousemove --window "$wid" $(((x0 + x1) / 2 + ox)) $(((y0 + y1) / 2 + oy)) click 1
}

capturer() {
    image="$sortie/$1-$pourcent.png"
    import -window "$wid" "$image"
}
pixel() { convert "$image" -format "%[pixel:p{$(($1 + ox)),$(($2 + oy))}]" info:; }
# Nombre de pixels exactement de cette couleur dans le rectangle "x0 y0 x1 y1".
compter() {
    local couleur="$1"
    read -r x0 y0 x1 y1 <<<"$2"
    convert "$image" -crop "$((x1 - x0))x$((y1 - y0))+$((x0 + ox))+$((y0 + oy))" +repage \
        -fill black +opaque "$couleur" -fill white -opaque "$couleur" \
        -format '%[fx:round(mean*w*h)]' info:
}

# Un état doit paraître sans autre entrée : nouvelles captures pendant 3 s au plus, le temps
# qu'une machine chargée dessine (une image figée jusqu'à la prochaine entrée reste vue).
jusqua() {
    local capture="$1"
    shift
    for _ in $(seq 15); do
        capturer "$capture"
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
dialogue_est() {
    local c
    c="$(pixel $((ax0 - 3)) $(((ay0 + ay1) / 2)))"
    if [ "$1" = present ]; then [ "$c" = "$fond_dialogue" ]; else [ "$c" != "$fond_dialogue" ]; fi
}
preparer_actif() { [ "$(pixel $((px0 + 3)) $((py0 + 3)))" != "$avant" ]; }
assez_de() { [ "$(compter "$1" "$(rect "$2")")" -ge "$3" ]; }
# Le texte du style normal, petit et lissé, n'a presque aucun pixel de sa couleur exacte : les
# pixels à 15 % près (le fond sombre en est loin).
assez_pres_de() {
    local x0 y0 x1 y1 n
    read -r x0 y0 x1 y1 <<<"$(rect "$2")"
    [ -n "$x1" ] || return 1
    n="$(convert "$image" -crop "$((x1 - x0))x$((y1 - y0))+$((x0 + ox))+$((y0 + oy))" +repage \
        -fuzz 15% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:round(mean*w*h)]' info:)"
    [ "$n" -ge "$3" ]
}
# Le cadre du focus du clavier, en couleur d'accent, autour de l'élément (quelques pixels).
cadre_focus() {
    read -r x0 y0 x1 y1 <<<"$(rect "$1")"
    [ "$(compter "$accent" "$((x0 - 4)) $((y0 - 4)) $((x1 + 4)) $((y1 + 4))")" -ge $((x1 - x0)) ]
}
# Colonne « actif » de la disposition : 1 quand l'élément est utilisable.
est_actif() {
    awk -F'\t' -v l="$1" '{ sub(/\r$/, "") } $2 == l { print substr($7, 1, 1); exit }' \
        "$travail/disposition" 2>/dev/null | grep -q 1
}
# Une touche tenue 200 ms : ImGui 1.86 ne voit pas un appui et son relâchement venus dans la
# même image. `appuyer ctrl a` : a pendant que Ctrl est tenu.
appuyer() {
    local modificateur=""
    if [ $# -eq 2 ]; then modificateur="$1"; shift; xdotool keydown "$modificateur"; sleep 0.2; fi
    xdotool keydown "$1"
    sleep 0.2
    xdotool keyup "$1"
    sleep 0.2
    if [ -n "$modificateur" ]; then xdotool keyup "$modificateur"; sleep 0.2; fi
}
# Le premier texte dont le libellé commence par $1, en couleur d'alerte.
rect_debut() {
    awk -F'\t' -v l="$1" '{ sub(/\r$/, "") } index($2, l) == 1 { printf "%d %d %d %d\n", $3, $4, $5, $6; exit }' \
        "$travail/disposition" 2>/dev/null
}
erreur_commence() {
    local r
    r="$(rect_debut "$1")"
    [ -n "$r" ] && [ "$(compter "$alerte" "$r")" -ge 15 ]
}
# La barre remplie à 42 % (à 4 pixels près), la dernière progression de l'essai.
barre_a_42() {
    read -r x0 y0 x1 y1 <<<"$(rect barre)"
    plein="$(compter "$accent" "$x0 $(((y0 + y1) / 2)) $x1 $(((y0 + y1) / 2 + 1))")"
    attendu=$(((x1 - x0) * 42 / 100))
    [ $((plein - attendu)) -le 4 ] && [ $((attendu - plein)) -le 4 ]
}
# Le texte du débit sous la barre, dans la couleur discrète.
debit_affiche() {
    local r
    r="$(awk -F'\t' '{ sub(/\r$/, "") } index($2, " Mo/s · environ ") > 0 && index($2, "restantes") > 0 {
        printf "%d %d %d %d\n", $3, $4, $5, $6; exit }' "$travail/disposition" 2>/dev/null)"
    [ -n "$r" ] && [ "$(compter "$discrete" "$r")" -ge 15 ]
}
# Rien ne garde le bleu d'ImGui : aucun pixel où le bleu domine nettement.
sans_bleu() {
    local n
    n="$(convert "$image" -fx 'b-max(r,g)>0.12' -format '%[fx:round(mean*w*h)]' info:)"
    [ "$n" -eq 0 ] || echoue "$n pixels bleus dans $image"
}

# Le point témoin du dialogue : juste à gauche de son bouton « Annuler », dans sa marge.
verifier_dialogue() {
    local attendu="$1" c
    c="$(pixel $((ax0 - 3)) $(((ay0 + ay1) / 2)))"
    if [ "$attendu" = present ] && [ "$c" != "$fond_dialogue" ]; then
        echoue "dialogue absent ($c au lieu de $fond_dialogue)"
    elif [ "$attendu" = parti ] && [ "$c" = "$fond_dialogue" ]; then
        echoue "dialogue encore affiché après « Annuler » ou « Effacer et installer »"
    fi
}

verifier_bords() {
    local l h r
    l="$(fenetre_info 2)"
    l="${l%.*}"
    for bouton in "$@"; do
        r="$(rect "$bouton")"
        read -r x0 y0 x1 y1 <<<"$r"
        if [ "$x1" -gt "$l" ]; then echoue "« $bouton » coupé : bord droit $x1 > $l"; fi
        # Le bouton est bien dessiné jusqu'à son bord : pas la couleur du fond à 2 pixels.
        c="$(pixel $((x1 - 2)) $(((y0 + y1) / 2)))"
        if [ "$c" = "$panneau" ] || [ "$c" = "$fond_dialogue" ]; then
            echoue "« $bouton » : fond $c à son bord droit"
        fi
    done
}

# Le scénario complet, d'un état à l'autre, par les entrées d'un utilisateur.
scenario() {
    rm -rf "$travail"/disposition "$travail"/suite-* "$travail/scenario.journal" \
        "$travail/sans-progression" "$travail/blocs"
    echo "appel script=inventaire sortie=cles.json erreur=vide delai=2500" >"$travail/scenario"
    export VELMORA_SCENARIO="${chemin_echange}/scenario"
    [ -n "$windows" ] && VELMORA_SCENARIO="Z:$travail/scenario"
    "${lanceur[@]}" "$essai" "$chemin_echange" 2>"$travail/erreurs" &
    pid=$!
    wid=""
    for _ in $(seq 200); do
        wid="$(xdotool search --onlyvisible --name '^Velmora USB$' 2>/dev/null | tail -1 || true)"
        [ -n "$wid" ] && [ -e "$travail/disposition" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        echoue "la fenêtre ne s’est pas ouverte ($(head -c 300 "$travail/erreurs"))"
        arreter_fenetre
        return
    fi
    sleep 0.5

    nom="listage-$pourcent"
    capturer listage
    # Bordure éventuelle de la fenêtre (Wine sans gestionnaire de fenêtres) : décalage.
    local l h il ih
    l="$(fenetre_info 2)"; l="${l%.*}"
    h="$(fenetre_info 3)"; h="${h%.*}"
    read -r il ih <<<"$(convert "$image" -format '%w %h' info:)"
    ox=$(((il - l) / 2))
    oy=$((ih - h - ox))
    if [ -z "$(rect roue)" ]; then echoue "pas de roue pendant l’inventaire"; fi
    if [ "$(pixel 5 $((h / 2)))" != "$panneau" ]; then echoue "panneau $(pixel 5 $((h / 2)))"; fi
    echo "ok $nom : $image (${il}x$ih, échelle $(fenetre_info 4))"

    nom="pret-$pourcent"
    local t0=$SECONDS
    if ! attendre_element "$cle"; then
        echoue "liste jamais affichée ; $(cut -f2 "$travail/disposition" | tr '\n' '|')"
        arreter_fenetre
        return
    fi
    [ -n "${VELMORA_DEBUG:-}" ] && echo "liste en $((SECONDS - t0)) s"
    sleep 0.3
    local avant
    capturer pret
    # Référence du rendu avec DejaVu installée, avant tout clic.
    cp "$image" "$travail/reference-$pourcent.png"
    avant="$(pixel $(($(rect "Préparer l’installation" | cut -d' ' -f1) + 3)) \
        $(($(rect "Préparer l’installation" | cut -d' ' -f2) + 3)))"
    cliquer "$cle"
    sleep 1
    read -r px0 py0 px1 py1 <<<"$(rect "Préparer l’installation")"
    # Le clic sur la clé active « Préparer l’installation » dans l'image affichée.
    if ! jusqua pret preparer_actif; then
        echoue "« Préparer l’installation » encore grisé 1 s après le clic sur la clé"
    fi
    verifier_bords Parcourir
    echo "ok $nom : $image"

    nom="confirmation-$pourcent"
    cliquer "Préparer l’installation"
    sleep 1
    attendre_element Annuler || true
    read -r ax0 ay0 ax1 ay1 <<<"$(rect Annuler)"
    jusqua confirmation dialogue_est present || true
    verifier_dialogue present
    verifier_bords "Annuler" "Effacer et installer"
    # La ligne de la clé tient sur une ligne dans le dialogue : pas de valeur coupée.
    local ligne hauteur
    ligne="$(fenetre_info 5)"; ligne="${ligne%.*}"
    read -r x0 y0 x1 y1 <<<"$(awk -F'\t' -v l="$cle" '$1 == "texte" && $2 == l {
        printf "%d %d %d %d\n", $3, $4, $5, $6; exit }' "$travail/disposition")"
    hauteur=$((y1 - y0))
    if [ "$hauteur" -gt $((ligne * 3 / 2)) ]; then echoue "ligne de la clé coupée ($hauteur px)"; fi
    echo "ok $nom : $image"

    nom="annuler-$pourcent"
    cliquer Annuler
    sleep 1
    jusqua annule dialogue_est parti || true
    verifier_dialogue parti
    # La ligne choisie, hors du pointeur, a le fond des éléments choisis.
    if [ "$(compter "$fond_choisi" "$(rect "$cle")")" -lt 50 ]; then
        echoue "la clé choisie n’a pas le fond $fond_choisi"
    fi
    rm -f "$image"

    # Sous le pointeur, la ligne choisie prend sa propre teinte, ni celle du choix ni le bleu.
    nom="survol-$pourcent"
    read -r x0 y0 x1 y1 <<<"$(rect "$cle")"
    xdotool mousemove --window "$wid" $(((x0 + x1) / 2 + ox)) $(((y0 + y1) / 2 + oy))
    if ! jusqua survol assez_de "$choisi_survole" "$cle" 50; then
        echoue "la clé choisie survolée n’a pas le fond $choisi_survole"
    fi
    sans_bleu
    echo "ok $nom : $image"

    # Au clavier seul : Tab jusqu'à la clé montre le cadre du focus ; Entrée sur « Préparer
    # l’installation » ouvre le dialogue et la frappe va droit au champ ; Échap le ferme.
    nom="clavier-$pourcent"
    xdotool mousemove --window "$wid" $((ox + 2)) $((oy + 2))
    sleep 0.3
    for _ in 1 2 3 4; do appuyer Tab; done
    if ! jusqua focus cadre_focus "$cle"; then echoue "pas de cadre de focus $accent sur la clé"; fi
    echo "ok focus-$pourcent : $image"
    appuyer Tab
    appuyer Return
    sleep 0.5
    xdotool type --delay 40 "PhysicalDrive2"
    if ! jusqua clavier est_actif "Effacer et installer"; then
        echoue "la frappe n’est pas allée au champ du dialogue ouvert par Entrée"
    fi
    # Barre de titre du dialogue et ses boutons aux couleurs du thème.
    read -r x0 y0 x1 y1 <<<"$(awk -F'\t' -v l="$cle" '{ sub(/\r$/, "") } $1 == "texte" && $2 == l {
        printf "%d %d %d %d\n", $3, $4, $5, $6; exit }' "$travail/disposition")"
    if [ "$(compter "$titre_actif" "$ax0 $((y0 - 3 * ligne)) $((ax0 + 40)) $y0")" -lt 40 ]; then
        echoue "barre de titre du dialogue sans le fond $titre_actif"
    fi
    sans_bleu
    echo "ok $nom : $image"
    appuyer Escape
    if ! jusqua echap dialogue_est parti; then echoue "dialogue encore là après Échap"; fi
    rm -f "$image"

    local etat
    for tour in 1 2; do
        nom="installation-$pourcent"
        cliquer "Préparer l’installation"
        sleep 0.5
        attendre_element "##confirmation" || true
        cliquer "##confirmation"
        sleep 0.3
        xdotool type --delay 40 "PhysicalDrive2"
        sleep 0.5
        cliquer "Effacer et installer"
        sleep 1
        # Le second tour ne garde pas sa capture : la même que celle du premier.
        if [ "$tour" = 1 ]; then etat=installation; else etat=installation-bis; fi
        jusqua "$etat" dialogue_est parti || true
        verifier_dialogue parti
        if [ -z "$(rect barre)" ]; then
            echoue "pas de barre d’avancement"
        elif ! jusqua "$etat" barre_a_42; then
            echoue "barre remplie sur $plein px au lieu d’environ $attendu"
        fi
        if [ "$tour" = 1 ]; then echo "ok $nom : $image"; else rm -f "$image"; fi
        # Le débit et le temps restant de l'installation entière, sans autre entrée.
        if [ "$tour" = 1 ]; then
            nom="vitesse-$pourcent"
            if ! jusqua vitesse debit_affiche; then
                echoue "pas de débit « … Mo/s · environ … restantes » en $discrete sous la barre"
            fi
            echo "ok $nom : $image"
        fi

        # La fin arrive sans aucune entrée : le réveil de 100 ms l'amène à l'écran.
        : >"$travail/suite-$tour"
        sleep 1.2
        if [ "$tour" = 1 ]; then
            nom="echec-$pourcent"
            if ! jusqua echec assez_de "$alerte" "$erreur" 15; then
                echoue "pas de ligne d’erreur en $alerte"
            fi
        else
            nom="termine-$pourcent"
            if ! jusqua termine assez_de "$accent" "$succes" 15; then
                echoue "pas de texte de succès en $accent"
            fi
        fi
        [ -n "$(rect barre)" ] && echoue "barre encore là après la fin"
        echo "ok $nom : $image"
        if [ "$tour" = 2 ]; then
            nom="ejection-$pourcent"
            attendre_element "Éjecter la clé" || echoue "pas de bouton « Éjecter la clé » après le succès"
            cliquer "Éjecter la clé"
            sleep 0.5
            attendre_element "$ejectee" || echoue "l’éjection n’a rien dit"
            if ! jusqua ejection assez_pres_de "$discrete" "$ejectee" 40; then
                echoue "pas de texte d’éjection en $discrete"
            fi
            [ -n "$(rect "Éjecter la clé")" ] && echoue "« Éjecter la clé » encore proposé après l’éjection"
            echo "ok $nom : $image"
        fi
    done

    # Le chemin vu sans droits avant le dialogue : image absente, puis image sans somme ; la
    # ligne d'erreur dit lequel manque et le dialogue ne s'ouvre pas.
    local etape faux_chemin attendu
    for etape in image somme; do
        nom="chemin-$etape-$pourcent"
        if [ "$etape" = image ]; then
            faux_chemin="$chemin_echange/absente.img.gz"
            attendu="L’image est introuvable"
        else
            faux_chemin="$chemin_echange/sans-somme.img.gz"
            attendu="La somme .sha256 est introuvable"
        fi
        cliquer "Chemin de l’image .img.gz"
        sleep 0.3
        appuyer ctrl a
        xdotool type --delay 20 "$faux_chemin"
        sleep 0.3
        cliquer "Préparer l’installation"
        if ! jusqua "chemin-$etape" erreur_commence "$attendu"; then
            echoue "pas de ligne d’erreur « $attendu… » en $alerte"
        fi
        verifier_dialogue parti
        echo "ok $nom : $image"
    done
    if ! grep -q "script=inventaire arguments=conformes" "$travail/scenario.journal" 2>/dev/null; then
        echoue "le faux powershell.exe n’a pas servi l’inventaire"
    fi
    arreter_fenetre
}

# Ouvre le programme d'essai sur le scénario déjà écrit ; attend sa fenêtre et la liste.
ouvrir_essai() {
    export VELMORA_SCENARIO="${chemin_echange}/scenario"
    "${lanceur[@]}" "$essai" "$chemin_echange" 2>"$travail/erreurs" &
    pid=$!
    wid=""
    for _ in $(seq 200); do
        wid="$(xdotool search --onlyvisible --name '^Velmora USB$' 2>/dev/null | tail -1 || true)"
        [ -n "$wid" ] && [ -n "$(rect "$cle")" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ] || [ -z "$(rect "$cle")" ]; then
        echoue "la fenêtre ne s’est pas ouverte ($(head -c 300 "$travail/erreurs"))"
        arreter_fenetre
        return 1
    fi
    sleep 0.5
}

# Jusqu'à l'installation lancée sur la clé choisie.
installer() {
    cliquer "Préparer l’installation"
    sleep 0.5
    attendre_element "##confirmation" || true
    cliquer "##confirmation"
    sleep 0.3
    xdotool type --delay 40 "PhysicalDrive2"
    sleep 0.5
    cliquer "Effacer et installer"
    sleep 1
    attendre_element barre || echoue "pas de barre d’avancement"
}

# La colonne « actif choisi » de la ligne de ce libellé.
etat_ligne() {
    awk -F'\t' -v l="$1" '{ sub(/\r$/, "") } $1 == "ligne" && $2 == l { print $7; exit }' \
        "$travail/disposition"
}
annuler_a_droite() {
    local b a
    b="$(rect barre)"
    a="$(rect Annuler)"
    [ -n "$b" ] && [ -n "$a" ] || return 1
    read -r x0 y0 x1 y1 <<<"$b"
    read -r ax0 ay0 ax1 ay1 <<<"$a"
    [ "$ax0" -ge "$x1" ] && [ "$ay0" -lt "$y1" ] && [ "$ay1" -gt "$y0" ]
}

# Une clé branchée apparaît seule, la choisie le reste ; « Annuler » pendant l'écriture demande
# confirmation puis dit que la clé reste sans table ; pendant l'attente des droits, il arrête
# tout de suite.
scenario_arret_branchement() {
    rm -rf "$travail"/disposition "$travail"/suite-* "$travail/scenario.journal" \
        "$travail/sans-progression" "$travail/blocs"
    echo "appel script=inventaire sortie=cles.json erreur=vide delai=0" >"$travail/scenario"
    ouvrir_essai || return
    cliquer "$cle"
    sleep 0.5

    nom="branchement-$pourcent"
    echo "appel script=inventaire sortie=cles3.json erreur=vide delai=0" >>"$travail/scenario"
    mkdir -p "$travail/blocs/sdz"
    if ! attendre_element "$nouvelle"; then
        echoue "la clé branchée n’est jamais apparue"
        arreter_fenetre
        return
    fi
    sleep 0.5
    capturer branchement
    [ "$(etat_ligne "$cle")" = 11 ] || echoue "la clé choisie ne l’est plus ($(etat_ligne "$cle"))"
    [ "$(etat_ligne "$nouvelle")" = 10 ] || echoue "la clé branchée est choisie ou grisée"
    if [ "$(compter "$fond_choisi" "$(rect "$cle")")" -lt 50 ]; then
        echoue "la clé choisie n’a plus le fond $fond_choisi après le branchement"
    fi
    local inventaires
    inventaires="$(grep -c "script=inventaire" "$travail/scenario.journal" 2>/dev/null || true)"
    [ "$inventaires" = 2 ] || echoue "$inventaires inventaires au lieu de 2"
    echo "ok $nom : $image"

    nom="annuler-ecriture-$pourcent"
    installer
    jusqua annuler-ecriture annuler_a_droite || echoue "« Annuler » n’est pas à droite de la barre"
    verifier_bords Annuler
    echo "ok $nom : $image"

    nom="arret-confirmation-$pourcent"
    cliquer Annuler
    sleep 0.5
    if attendre_element "Continuer l’installation"; then
        read -r ax0 ay0 ax1 ay1 <<<"$(rect "Continuer l’installation")"
        jusqua arret-confirmation dialogue_est present || echoue "dialogue d’arrêt absent"
        verifier_bords "Continuer l’installation" "Arrêter l’installation"
        [ -n "$(rect barre)" ] || echoue "la barre a disparu avant la confirmation"
        echo "ok $nom : $image"
        nom="arret-ecriture-$pourcent"
        cliquer "Arrêter l’installation"
        sleep 0.5
        attendre_element "$annulee_ecriture" || echoue "pas de message d’arrêt pendant l’écriture"
        jusqua arret-ecriture assez_pres_de "$alerte" "$annulee_ecriture" 40 ||
            echoue "message d’arrêt pas en $alerte"
        [ -n "$(rect barre)" ] && echoue "barre encore là après l’arrêt"
        echo "ok $nom : $image"
    else
        echoue "pas de confirmation avant d’arrêter l’écriture"
    fi

    nom="arret-attente-$pourcent"
    : >"$travail/sans-progression"
    installer
    [ -n "$(rect "En attente des droits administrateur")" ] || echoue "pas d’attente des droits"
    cliquer Annuler
    sleep 0.5
    attendre_element "$annulee" || echoue "l’attente des droits ne s’est pas arrêtée"
    [ -n "$(rect "Continuer l’installation")" ] && echoue "confirmation demandée avant la clé"
    jusqua arret-attente assez_pres_de "$alerte" "$annulee" 40 || echoue "message pas en $alerte"
    echo "ok $nom : $image"
    arreter_fenetre
}

# L'élément de ce libellé est entier dans la hauteur de la fenêtre.
dans_la_vue() {
    local r h
    r="$(rect "$1")"
    [ -n "$r" ] || return 1
    read -r x0 y0 x1 y1 <<<"$r"
    h="$(fenetre_info 3)"
    h="${h%.*}"
    [ "$y0" -ge 0 ] && [ "$y1" -le "$h" ]
}
# La molette jusqu'à ce que l'élément soit entier dans la vue (dix crans au plus).
amener() {
    local cran=5
    [ "${2:-bas}" = haut ] && cran=4
    for _ in $(seq 10); do
        dans_la_vue "$1" && return 0
        xdotool mousemove --window "$wid" $((ox + 20)) $((oy + 60)) click "$cran"
        sleep 0.3
    done
    dans_la_vue "$1"
}

# À la taille minimale avec sept clés : la barre au départ et le résultat à la fin viennent
# d'eux-mêmes à la vue ; Tab ramène à la vue le bouton sorti par le bas.
scenario_minimale() {
    rm -rf "$travail"/disposition "$travail"/suite-* "$travail/scenario.journal" \
        "$travail/sans-progression" "$travail/blocs"
    echo "appel script=inventaire sortie=cles7.json erreur=vide delai=0" >"$travail/scenario"
    VELMORA_ESSAI_MINIMALE=1 ouvrir_essai || return
    local l h echelle
    echelle="$(fenetre_info 4)"
    for _ in $(seq 30); do
        l="$(fenetre_info 2)"; l="${l%.*}"
        h="$(fenetre_info 3)"; h="${h%.*}"
        [ "$h" -le "$(awk -v e="$echelle" 'BEGIN { printf "%d", 475 * e + 1 }')" ] && break
        sleep 0.1
    done
    sleep 0.3
    nom="minimale-$pourcent"
    capturer minimale
    if [ "$h" -gt "$(awk -v e="$echelle" 'BEGIN { printf "%d", 475 * e + 1 }')" ]; then
        echoue "fenêtre de ${l}x$h, pas à sa taille minimale"
    fi
    dans_la_vue "Préparer l’installation" && echoue "« Préparer l’installation » déjà dans la vue : rien ne déborde"
    echo "ok $nom : $image (${l}x$h)"

    # Au clavier, la sortie par le bas : Tab jusqu'à « Préparer l’installation » la ramène.
    nom="minimum-focus-$pourcent"
    cliquer "$cle"
    xdotool mousemove --window "$wid" $((ox + 2)) $((oy + 2))
    sleep 0.3
    # Chaque clé est un arrêt : le champ, « Parcourir », « Actualiser », sept clés, le bouton.
    local tab
    for tab in $(seq 12); do
        appuyer Tab
        capturer minimum-focus
        dans_la_vue "Préparer l’installation" && cadre_focus "Préparer l’installation" && break
    done
    if ! jusqua minimum-focus dans_la_vue "Préparer l’installation"; then
        echoue "« Préparer l’installation » hors de la vue après $tab Tab"
    elif ! jusqua minimum-focus cadre_focus "Préparer l’installation"; then
        echoue "pas de cadre de focus $accent sur « Préparer l’installation » après $tab Tab"
    fi
    echo "ok $nom : $image"

    nom="minimum-progression-$pourcent"
    installer
    if ! jusqua minimum-progression dans_la_vue barre; then
        echoue "barre hors de la vue au départ ($(rect barre), hauteur $h)"
    elif ! jusqua minimum-progression barre_a_42; then
        echoue "barre remplie sur $plein px au lieu d’environ $attendu"
    fi
    dans_la_vue Annuler || echoue "« Annuler » hors de la vue pendant l’installation"
    echo "ok $nom : $image"

    # Le haut de nouveau, à la molette : la fin doit ramener le bas d'elle-même.
    nom="minimum-resultat-$pourcent"
    amener "Créer une clé USB Velmora" haut || echoue "le titre hors de portée de la molette"
    dans_la_vue barre && echoue "la barre encore dans la vue en haut du panneau : rien à ramener"
    : >"$travail/suite-1"
    sleep 0.5
    if ! jusqua minimum-resultat dans_la_vue "$erreur"; then
        echoue "résultat hors de la vue à la fin ($(rect "$erreur"), hauteur $h)"
    elif ! jusqua minimum-resultat assez_pres_de "$alerte" "$erreur" 40; then
        echoue "pas de ligne d’erreur en $alerte"
    fi
    echo "ok $nom : $image"
    arreter_fenetre
}

for ppp in ${VELMORA_CAPTURES_PPP:-96 120 144 192}; do
    pourcent=$((ppp * 100 / 96))
    demarrer_ecran "$ppp"
    [ -n "$windows" ] && regler_wine "$ppp" dejavu
    scenario
    # L'arrêt et les branchements, à 100 % et 150 % seulement.
    if [ "$ppp" = 96 ] || [ "$ppp" = 144 ]; then
        scenario_arret_branchement
        scenario_minimale
    fi
    arreter_ecran
done

# Ouvre la fenêtre sans rien y faire, attend la liste et capture ETAT-POURCENT.png.
ouvrir_et_capturer() {
    rm -f "$travail/disposition" "$travail/scenario.journal"
    echo "appel script=inventaire sortie=cles.json erreur=vide delai=0" >"$travail/scenario"
    export VELMORA_SCENARIO="${chemin_echange}/scenario"
    "${lanceur[@]}" "$essai" "$chemin_echange" 2>"$travail/erreurs" &
    pid=$!
    wid=""
    for _ in $(seq 200); do
        wid="$(xdotool search --onlyvisible --name '^Velmora USB$' 2>/dev/null | tail -1 || true)"
        [ -n "$wid" ] && [ -n "$(rect "$cle")" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ] || [ -z "$(rect "$cle")" ]; then
        echoue "la fenêtre ne s’est pas ouverte ($(head -c 300 "$travail/erreurs"))"
        return 1
    fi
    sleep 0.5
    capturer "$1"
}

# Comparé à la référence avant clic : le titre, l'indication (’) et la ligne de la clé (·).
comparer_a_la_reference() {
    local reference="$travail/reference-100.png" zone geometrie differents
    [ -f "$reference" ] || { echoue "pas de capture de référence à 96 ppp"; return; }
    for zone in "$(rect "Créer une clé USB Velmora")" \
        "$(rect "Tu peux glisser l’archive ici. Place le fichier .sha256 à côté.")" "$(rect "$cle")"; do
        read -r x0 y0 x1 y1 <<<"$zone"
        geometrie="$((x1 - x0))x$((y1 - y0))+$((x0 + ox))+$((y0 + oy))"
        convert "$image" -crop "$geometrie" +repage "$travail/a.png"
        convert "$reference" -crop "$geometrie" +repage "$travail/b.png"
        differents="$(compare -metric AE -fuzz 10% "$travail/a.png" "$travail/b.png" null: 2>&1 || true)"
        differents="${differents%% *}"
        if [ "${differents%.*}" -gt $(((x1 - x0) * (y1 - y0) / 50)) ]; then
            echoue "rendu différent de la référence ($differents pixels sur $geometrie)"
        fi
    done
}

# Sans contexte OpenGL 3.0 (Mesa limité à 2.1) : le moteur OpenGL 2, même aspect.
pourcent=100
nom="opengl2"
demarrer_ecran 96
[ -n "$windows" ] && regler_wine 96 dejavu
if MESA_GL_VERSION_OVERRIDE=2.1 ouvrir_et_capturer opengl2; then
    c="$(pixel 5 100)"
    [ "$c" = "$panneau" ] || echoue "panneau $c"
    comparer_a_la_reference
    echo "ok opengl2 : $image"
fi
arreter_ecran

# Préfixe sans aucune police : le titre et une ligne avec ’ et · rendus par les polices de
# l'exécutable, comparés à la capture faite avec DejaVu installée.
if [ -n "$windows" ]; then
    nom="sans-polices"
    demarrer_ecran 96
    regler_wine 96 aucune
    if ouvrir_et_capturer sans-polices; then
        comparer_a_la_reference
        echo "ok sans-polices : $image"
    fi
    arreter_ecran
fi
exit $((echecs > 0))
