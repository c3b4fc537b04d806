#!/bin/busybox sh
# Le programme init de l'invité des clés refusées : quatre installations qui doivent échouer,
# une par clé, chacune reconnue à sa taille. Ses seuls disques sont des fichiers de l'hôte.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
ip link set lo up
for m in $(cat /modules.ordre); do insmod "/modules/$m.ko" 2>/dev/null; done

# Cinq clés USB et le disque virtio.
for i in $(seq 100); do
    [ -e /sys/block/vda ] && [ "$(ls -d /sys/block/sd* 2>/dev/null | wc -l)" -ge 5 ] && break
    sleep 0.2
done
trouver() {
    for d in /sys/block/sd*; do [ "$(cat "$d/size")" = "$1" ] && echo "${d##*/}"; done
}
for cle in ecriture relecture retrait; do
    nom=$(trouver "$(cat "/taille-$cle")")
    echo "=== debut-$cle $nom"
    /velmora/velmora-essai-installation /velmora/velmora-amd64.img.gz "/dev/$nom" /velmora/velmora-usb
    echo "=== code-$cle $?"
done

# La partition FAT de la dernière clé, montée en lecture seule (rien n'y est écrit), reste
# occupée par un programme dont c'est le dossier courant.
nom=$(trouver "$(cat /taille-occupee)")
mkdir -p /mnt/occupee
for i in $(seq 50); do [ -e "/dev/${nom}1" ] && break; sleep 0.1; done
mount -t vfat -o ro "/dev/${nom}1" /mnt/occupee
(cd /mnt/occupee && exec sleep 600) &
occupant=$!
echo "=== debut-occupee $nom"
/velmora/velmora-essai-installation /velmora/velmora-amd64.img.gz "/dev/$nom" /velmora/velmora-usb
echo "=== code-occupee $?"
kill "$occupant"
sync
echo "=== fin"
poweroff -f
