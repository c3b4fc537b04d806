#include "soutien/systeme.hpp"

#include <cstdlib>

#include "plateforme/processus.hpp"
#include "soutien/archives.hpp"

namespace velmora::soutien {

namespace {
const char* const variables_temporaires[] = {"TMPDIR", "TMP", "TEMP"};
}  // namespace

std::optional<std::string> lire_variable(const std::string& nom) {
    const char* v = std::getenv(nom.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

TemporaireDetourne::TemporaireDetourne() {
    const auto dossier = chaine_systeme(dossier_.chemin()).octets;
    for (const char* nom : variables_temporaires) {
        anciennes_.emplace_back(nom, lire_variable(nom));
        definir_variable(nom, dossier);
    }
}

TemporaireDetourne::~TemporaireDetourne() {
    for (const auto& [nom, valeur] : anciennes_) definir_variable(nom, valeur);
}

std::vector<std::string> TemporaireDetourne::fichiers() const {
    std::vector<std::string> noms;
    for (const auto& e : std::filesystem::directory_iterator(dossier_.chemin())) {
        noms.push_back(e.path().filename().string());
    }
    return noms;
}

SortieCommande lancer(const std::filesystem::path& programme,
                      const std::vector<std::string>& arguments) {
    plateforme::Commande commande;
    commande.programme = chaine_systeme(programme);
    for (const auto& a : arguments) commande.arguments.push_back(ChaineSysteme{a});
    auto execution = plateforme::executer_programme(commande);
    if (!execution) return SortieCommande{-1, "", execution.message()};
    if (!execution->termine) return SortieCommande{-1, "", "programme sans fin"};
    auto& fin = *execution->termine;
    return SortieCommande{static_cast<int>(fin.code), std::move(fin.sortie), std::move(fin.erreur)};
}

}  // namespace velmora::soutien
