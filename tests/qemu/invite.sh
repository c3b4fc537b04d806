#!/bin/busybox sh
# Le programme init de l'invité QEMU : ses seuls disques sont des fichiers de test de l'hôte.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
ip link set lo up
for m in $(cat /modules.ordre); do insmod "/modules/$m.ko" 2>/dev/null; done

# Les deux clés USB et le disque virtio, reconnus à leur taille en secteurs de 512 octets.
taille_a=$(cat /taille-cle-a)
cle_a=
for i in $(seq 100); do
    [ -e /sys/block/vda ] && [ -e /sys/block/sda ] && [ -e /sys/block/sdb ] && break
    sleep 0.2
done
for d in /sys/block/sd*; do
    [ "$(cat "$d/size")" = "$taille_a" ] && cle_a=${d##*/}
done
echo "=== disques"
for d in /sys/block/sd* /sys/block/vd*; do
    echo "${d##*/} $(readlink -f "$d") $(cat "$d/queue/logical_block_size")"
done
echo "=== cle-a $cle_a"
mkdir -p /mnt/cle
for i in $(seq 50); do [ -e "/dev/${cle_a}1" ] && break; sleep 0.1; done
mount -t vfat "/dev/${cle_a}1" /mnt/cle && echo "=== montee /dev/${cle_a}1"
echo "=== lister"
/velmora/velmora-usb --lister
echo "=== code-lister $?"
if [ -x /velmora/velmora-essai-installation ]; then
    echo "=== stat-avant $(cat "/sys/block/$cle_a/stat")"
    /velmora/velmora-essai-installation /velmora/velmora-amd64.img.gz "/dev/$cle_a" /velmora/velmora-usb
    echo "=== code-installation $?"
    echo "=== stat-apres $(cat "/sys/block/$cle_a/stat")"
    grep -q " /mnt/cle " /proc/mounts && echo "=== encore-montee" || echo "=== demontee"
else
    echo "=== sans-essai-installation"
fi
sync
echo "=== fin"
poweroff -f
