#include <mutex>

#include "plateforme/chemins.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"

namespace velmora::plateforme {

namespace {
std::mutex g_verrou_observateur;
std::function<void(const Commande&)> g_observateur;
}  // namespace

void observer_lancements(std::function<void(const Commande&)> observateur) {
    const std::lock_guard garde(g_verrou_observateur);
    g_observateur = std::move(observateur);
}

void noter_lancement(const Commande& commande) {
    std::function<void(const Commande&)> observateur;
    {
        const std::lock_guard garde(g_verrou_observateur);
        observateur = g_observateur;
    }
    if (observateur) observateur(commande);
}

namespace {
bool memes_lettres(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto minuscule = [](char c) {
            return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        };
        if (minuscule(a[i]) != minuscule(b[i])) return false;
    }
    return true;
}
}  // namespace

bool variable_retiree(std::string_view nom, const std::vector<std::string>& motifs) {
    for (std::string_view m : motifs) {
        const bool prefixe = m.ends_with('*');
        if (prefixe) m.remove_suffix(1);
        if (prefixe ? nom.size() >= m.size() && memes_lettres(nom.substr(0, m.size()), m)
                    : memes_lettres(nom, m)) {
            return true;
        }
    }
    return false;
}

std::vector<ChaineSysteme> dossiers_systeme_linux() {
    return {ChaineSysteme{"/usr/bin"}, ChaineSysteme{"/bin"}, ChaineSysteme{"/usr/sbin"},
            ChaineSysteme{"/sbin"}};
}

std::optional<ChaineSysteme> trouver_programme(const std::vector<ChaineSysteme>& dossiers,
                                               std::string_view nom) {
    for (const auto& dossier : dossiers) {
        if (dossier.octets.empty() || dossier.octets.front() != '/') continue;
        auto chemin = joindre_chemin(dossier, nom);
        if (est_executable(chemin)) return chemin;
    }
    return std::nullopt;
}

}  // namespace velmora::plateforme
