#include "soutien/faux_peripheriques.hpp"

#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/volumes.hpp"

#include <algorithm>
#include <cstring>

namespace velmora::soutien {

struct FauxAcces::Etat {
    std::vector<std::string> journal;
    struct Prevu {
        velmora::Echec echec;
        std::optional<std::size_t> restants;  // sans valeur : à chaque appel
    };
    std::map<std::pair<std::string, std::string>, Prevu> echecs;
    std::size_t ouvertes = 0;
    FauxAcces::Octets octets;
    std::optional<FauxAcces::Octets> octets_actualisation;
    std::optional<std::filesystem::path> fichier;
    std::function<void(std::uint64_t)> apres_ecriture;
    std::shared_ptr<std::vector<std::uint8_t>> memoire =
        std::make_shared<std::vector<std::uint8_t>>(1 << 20);
    std::optional<Pannes> pannes;

    // Note l'appel ; rend l'échec prévu pour lui, s'il y en a un.
    std::optional<velmora::Echec> noter(const std::string& operation, const std::string& chemin) {
        journal.push_back(operation + " " + chemin);
        const auto e = echecs.find({operation, chemin});
        if (e == echecs.end()) return std::nullopt;
        auto& restants = e->second.restants;
        if (restants) {
            if (*restants == 0) return std::nullopt;
            --*restants;
        }
        return e->second.echec;
    }
};

namespace {

class FauxVolume final : public plateforme::Volume {
  public:
    FauxVolume(std::shared_ptr<FauxAcces::Etat> e, std::string c)
        : etat(std::move(e)), chemin(std::move(c)) {
        ++etat->ouvertes;
    }
    ~FauxVolume() override {
        etat->journal.push_back("fermer_volume " + chemin);
        --etat->ouvertes;
    }
    std::shared_ptr<FauxAcces::Etat> etat;
    std::string chemin;
};

class MemoireDisque final : public plateforme::Peripherique {
  public:
    explicit MemoireDisque(std::shared_ptr<std::vector<std::uint8_t>> m) : octets(std::move(m)) {}
    Succes positionner(std::uint64_t p) override {
        position = p;
        return {};
    }
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        if (position >= octets->size()) return std::size_t{0};
        const std::size_t n = std::min<std::uint64_t>(tampon.size(), octets->size() - position);
        std::memcpy(tampon.data(), octets->data() + position, n);
        position += n;
        return n;
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override {
        if (position >= octets->size()) return std::size_t{0};
        const std::size_t n = std::min<std::uint64_t>(donnees.size(), octets->size() - position);
        std::memcpy(octets->data() + position, donnees.data(), n);
        position += n;
        return n;
    }
    Succes vider() override { return {}; }
    std::shared_ptr<std::vector<std::uint8_t>> octets;
    std::uint64_t position = 0;
};

// Le disque rendu : note sa fermeture, délègue le reste.
class FauxDisque final : public plateforme::Peripherique {
  public:
    FauxDisque(std::shared_ptr<FauxAcces::Etat> e, std::string c,
               std::unique_ptr<plateforme::Peripherique> d)
        : etat(std::move(e)), chemin(std::move(c)), dessous(std::move(d)) {
        ++etat->ouvertes;
        if (etat->pannes) fautif = std::make_unique<DisqueFautif>(*dessous, *etat->pannes);
    }
    ~FauxDisque() override {
        fautif.reset();
        dessous.reset();
        etat->journal.push_back("fermer_disque " + chemin);
        --etat->ouvertes;
    }
    Succes positionner(std::uint64_t p) override { return cible().positionner(p); }
    Resultat<std::size_t> lire(std::span<std::uint8_t> t) override {
        auto n = cible().lire(t);
        if (n) etat->octets.lus += *n;
        return n;
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> d) override {
        auto n = cible().ecrire(d);
        if (n) etat->octets.ecrits += *n;
        if (n && etat->apres_ecriture) etat->apres_ecriture(etat->octets.ecrits);
        return n;
    }
    Succes vider() override { return cible().vider(); }
    bool support_disparu() override { return cible().support_disparu(); }
    plateforme::Peripherique& cible() {
        return fautif ? static_cast<plateforme::Peripherique&>(*fautif) : *dessous;
    }
    // Noté seulement : le fichier de dessous n'est pas un disque.
    Succes actualiser_partitions() override {
        if (!etat->octets_actualisation) etat->octets_actualisation = etat->octets;
        if (auto e = etat->noter("actualiser_partitions", chemin)) return *e;
        return {};
    }
    std::shared_ptr<FauxAcces::Etat> etat;
    std::string chemin;
    std::unique_ptr<plateforme::Peripherique> dessous;
    std::unique_ptr<DisqueFautif> fautif;
};

}  // namespace

FauxAcces::FauxAcces() : etat_(std::make_shared<Etat>()) {}

std::vector<std::string> FauxAcces::journal() const {
    return etat_->journal;
}

std::size_t FauxAcces::ouvertes() const {
    return etat_->ouvertes;
}

void FauxAcces::faire_echouer(const std::string& operation, const std::string& chemin,
                              const std::string& message) {
    etat_->echecs[{operation, chemin}] = {echec(message), std::nullopt};
}

void FauxAcces::faire_echouer(const std::string& operation, const std::string& chemin,
                              const std::string& message, std::size_t fois) {
    etat_->echecs[{operation, chemin}] = {echec(message), fois};
}

void FauxAcces::faire_echouer_systeme(const std::string& operation, const std::string& chemin,
                                      std::uint32_t code) {
    etat_->echecs[{operation, chemin}] = {plateforme::echec_systeme(code), std::nullopt};
}

FauxAcces::Octets FauxAcces::octets() const {
    return etat_->octets;
}

std::optional<FauxAcces::Octets> FauxAcces::octets_a_l_actualisation() const {
    return etat_->octets_actualisation;
}

void FauxAcces::patienter(std::chrono::milliseconds duree) {
    etat_->journal.push_back("patienter " + std::to_string(duree.count()));
}

void FauxAcces::apres_chaque_ecriture(std::function<void(std::uint64_t)> action) {
    etat_->apres_ecriture = std::move(action);
}

void FauxAcces::utiliser_fichier(const std::filesystem::path& fichier) {
    etat_->fichier = fichier;
}

std::shared_ptr<std::vector<std::uint8_t>> FauxAcces::utiliser_memoire(std::size_t octets) {
    etat_->fichier.reset();
    etat_->memoire = std::make_shared<std::vector<std::uint8_t>>(octets);
    return etat_->memoire;
}

void FauxAcces::utiliser_pannes(const Pannes& pannes) {
    etat_->pannes = pannes;
}

Resultat<std::unique_ptr<plateforme::Volume>> FauxAcces::ouvrir_volume(const ChaineSysteme& c) {
    if (auto e = etat_->noter("ouvrir_volume", c.octets)) return *e;
    return std::unique_ptr<plateforme::Volume>(std::make_unique<FauxVolume>(etat_, c.octets));
}

Succes FauxAcces::verrouiller(plateforme::Volume& volume) {
    if (auto e = etat_->noter("verrouiller", dynamic_cast<FauxVolume&>(volume).chemin)) {
        return *e;
    }
    return {};
}

Succes FauxAcces::demonter(plateforme::Volume& volume) {
    if (auto e = etat_->noter("demonter", dynamic_cast<FauxVolume&>(volume).chemin)) {
        return *e;
    }
    return {};
}

Resultat<std::unique_ptr<plateforme::Peripherique>> FauxAcces::ouvrir_disque(
    const ChaineSysteme& c) {
    if (auto e = etat_->noter("ouvrir_disque", c.octets)) return *e;
    std::unique_ptr<plateforme::Peripherique> dessous;
    if (etat_->fichier) {
        const auto u8 = etat_->fichier->u8string();
        auto f =
            plateforme::ouvrir_lecture_ecriture(ChaineSysteme{std::string(u8.begin(), u8.end())});
        if (!f) return f.echec();
        dessous = std::make_unique<plateforme::Fichier>(std::move(*f));
    } else {
        dessous = std::make_unique<MemoireDisque>(etat_->memoire);
    }
    return std::unique_ptr<plateforme::Peripherique>(
        std::make_unique<FauxDisque>(etat_, c.octets, std::move(dessous)));
}

}  // namespace velmora::soutien
