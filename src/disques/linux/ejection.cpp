#include "disques/linux/ejection.hpp"

#include <algorithm>

#include "disques/ejection.hpp"
#include "disques/linux/noyau.hpp"

namespace velmora::disques {

namespace {

namespace fs = std::filesystem;

// La première ligne non vide de ce que l'outil a dit, pour tenir sur une ligne.
std::string premiere_ligne(const plateforme::SortieProgramme& s) {
    for (const std::string* texte : {&s.erreur, &s.sortie}) {
        std::size_t debut = 0;
        while (debut < texte->size()) {
            const auto fin = std::min(texte->find('\n', debut), texte->size());
            const auto ligne = rogner_espaces(std::string_view(*texte).substr(debut, fin - debut));
            if (!ligne.empty()) return std::string(ligne);
            debut = fin + 1;
        }
    }
    return "code " + std::to_string(s.code);
}

// Les partitions du disque sous /sys/block/NOM, triées.
std::vector<std::string> partitions(const fs::path& sys, const std::string& nom) {
    std::vector<std::string> r;
    std::error_code ec;
    for (fs::directory_iterator it(sys / "block" / nom, ec), fin; !ec && it != fin;
         it.increment(ec)) {
        const auto n = it->path().filename().string();
        if (n.rfind(nom, 0) == 0 && fs::exists(it->path() / "partition", ec)) r.push_back(n);
    }
    std::sort(r.begin(), r.end());
    return r;
}

plateforme::Commande udisksctl(const ChaineSysteme& programme, std::string_view action,
                               const std::string& peripherique) {
    plateforme::Commande c;
    c.programme = programme;
    c.arguments = {depuis_utf8(action), depuis_utf8("--block-device"), depuis_utf8(peripherique)};
    return c;
}

}  // namespace

// Les partitions montées (bureau, montage automatique) sont démontées d'abord : udisks2
// refuse de couper un disque qui sert. Un démontage refusé se voit dans l'échec final.
Resultat<std::string> ejecter_cle_linux(const Disque& disque, const ReglagesEjection& r) {
    if (!est_chemin_disque_linux(disque.identifiant))
        return echec_ejection("chemin de disque inattendu");
    const auto programme = plateforme::trouver_programme(r.dossiers, "udisksctl");
    if (!programme) return std::string(message_retirer_apres_voyant);
    const std::string nom = disque.identifiant.substr(disque.identifiant.rfind('/') + 1);
    const auto delai = std::chrono::duration_cast<std::chrono::milliseconds>(delai_ejection);
    for (const auto& p : partitions(r.sys, nom))
        (void)r.executer(udisksctl(*programme, "unmount", "/dev/" + p), delai);
    auto fait = r.executer(udisksctl(*programme, "power-off", disque.identifiant), delai);
    if (!fait) return echec_ejection(fait.message());
    if (!fait->termine) return echec_ejection("udisksctl ne répond pas");
    if (fait->termine->code != 0) return echec_ejection(premiere_ligne(*fait->termine));
    return std::string(message_cle_ejectee);
}

}  // namespace velmora::disques
