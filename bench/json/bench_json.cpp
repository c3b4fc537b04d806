// Lit des tableaux d'`Entree` de tailles croissantes et imprime le débit en Mo/s : un débit
// constant d'une taille à l'autre montre une lecture linéaire.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "disques/windows/enregistrements.hpp"

namespace {

// Un tableau d'au moins `octets` octets, lignes variées (échappements, non-ASCII, null, clé en
// plus).
std::string tableau(std::size_t octets) {
    std::string s = "[";
    for (unsigned n = 0; s.size() < octets; ++n) {
        if (n) s += ',';
        s += "{\"Number\":" + std::to_string(n % 64) + ",\"FriendlyName\":";
        s += n % 5 ? "\"SanDisk \\\"Ultra\\\" Clé’ " + std::to_string(n) + "\"" : "null";
        s += ",\"Size\":" + std::to_string(32017047552ull + n) + ",\"LogicalSectorSize\":512";
        s += ",\"Path\":\"\\\\\\\\?\\\\usbstor#disk&ven_sandisk&prod_ultra#4c530001" +
             std::to_string(n) + "\\u0026{53f56307-b6bf-11d0-94f2-00a0c91efb8b}\"";
        s += ",\"UniqueId\":\"USBSTOR\\\\DISK&VEN_SANDISK\\\\" + std::to_string(n) + "\"";
        if (n % 3 == 0) s += ",\"BusType\":{\"Valeur\":[7,\"USB\",true,-1.5e3]}";
        s += '}';
    }
    return s + "]";
}

}  // namespace

int main() {
    for (const std::size_t taille : {std::size_t{1} << 20, std::size_t{10} << 20}) {
        const std::string texte = tableau(taille);
        double meilleur = 1e30;
        std::size_t lignes = 0;
        for (int essai = 0; essai < 7; ++essai) {
            const auto debut = std::chrono::steady_clock::now();
            const auto r = velmora::disques::lire_entrees(texte);
            const auto fin = std::chrono::steady_clock::now();
            if (!r) {
                std::fprintf(stderr, "%s\n", r.message().c_str());
                return 1;
            }
            lignes = r->size();
            meilleur = std::min(meilleur, std::chrono::duration<double>(fin - debut).count());
        }
        const double mo = static_cast<double>(texte.size()) / 1e6;
        std::printf("%8.2f Mo, %7zu lignes : %7.1f Mo/s (meilleur de 7 : %.1f ms)\n", mo, lignes,
                    mo / meilleur, meilleur * 1e3);
    }
    return 0;
}
