#include "soutien/systeme.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "soutien/archives.hpp"

namespace velmora::soutien {

namespace {
const char* const variables_temporaires[] = {"TMPDIR", "TMP", "TEMP"};

std::string contenu(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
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
    DossierTemporaire captures;
    const auto sortie = captures / "sortie";
    const auto erreur = captures / "erreur";
    std::string commande = detail::citer_programme(programme);
    for (const auto& a : arguments) commande.append(" ").append(detail::citer(a));
    commande.append(" >").append(detail::citer(chaine_systeme(sortie).octets));
    commande.append(" 2>").append(detail::citer(chaine_systeme(erreur).octets));
    const int statut = std::system(detail::commande_complete(commande).c_str());
    return SortieCommande{detail::code_de_sortie(statut), contenu(sortie), contenu(erreur)};
}

}  // namespace velmora::soutien
