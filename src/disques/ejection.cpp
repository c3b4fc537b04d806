#include "disques/ejection.hpp"

#include <algorithm>

#include "disques/noyau_linux.hpp"
#include "plateforme/branchements.hpp"

namespace velmora::disques {

namespace {

namespace fs = std::filesystem;

Echec echec_ejection(std::string_view raison) {
    return echec("La clé n’a pas pu être éjectée (" + std::string(raison) +
                 "). Ferme ce qui l’utilise, puis réessaie.");
}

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

// Les partitions montées (bureau, montage automatique) sont démontées d'abord : udisks2
// refuse de couper un disque qui sert. Un démontage refusé se voit dans l'échec final.
Resultat<std::string> ejecter_linux(const Disque& disque, const ReglagesEjection& r) {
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

Resultat<std::string> ejecter_windows(const Disque& disque, const ReglagesEjection& r) {
    // L'empreinte est « Path:UniqueId » ; un chemin d'interface n'a pas de deux-points.
    const auto deux_points = disque.empreinte.find(':');
    if (deux_points == 0 || deux_points == std::string::npos)
        return echec_ejection("chemin du périphérique inconnu");
    const auto ejecter = r.ejecter_interface ? r.ejecter_interface
                                             : std::function(plateforme::ejecter_interface_disque);
    auto fait = ejecter(std::string_view(disque.empreinte).substr(0, deux_points));
    if (!fait) return fait.echec();
    return std::string(message_cle_ejectee);
}

}  // namespace

Resultat<std::string> ejecter_cle(const Disque& disque, const ReglagesEjection& reglages) {
    if (reglages.moteur == plateforme::Moteur::noyau_linux) return ejecter_linux(disque, reglages);
    return ejecter_windows(disque, reglages);
}

Resultat<std::string> ejecter_cle(const Disque& disque) {
    return ejecter_cle(disque, ReglagesEjection{});
}

}  // namespace velmora::disques
