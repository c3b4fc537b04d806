#include "image/passe_archive.hpp"

#include <algorithm>

#include "plateforme/erreurs.hpp"

namespace velmora::image {

namespace {

constexpr std::string_view libelle_archive = "Vérification SHA-256 de l’archive";

std::vector<plateforme::TamponAligne> creer_tampons(std::size_t nombre) {
    std::vector<plateforme::TamponAligne> tampons;
    for (std::size_t i = 0; i < nombre; ++i) tampons.emplace_back(taille_bloc);
    return tampons;
}

}  // namespace

PasseArchive::PasseArchive(plateforme::Peripherique& archive, std::uint64_t taille,
                           plateforme::Peripherique& copie, const Rapporteur& progression,
                           std::size_t nombre)
    : archive_(archive),
      taille_(taille),
      copie_(copie),
      progression_(progression),
      tampons_(creer_tampons(std::max<std::size_t>(nombre, 2))),
      blocs_(tampons_.size()),
      fil_empreinte_([this] { hacher(); }),
      fil_copie_([this] { copier(); }) {}

PasseArchive::~PasseArchive() {
    {
        std::lock_guard garde(verrou_);
        arret_ = true;
    }
    signal_.notify_all();
    fil_copie_.join();
    fil_empreinte_.join();
}

// Un bloc de l'archive, écrit dans la copie puis relu depuis elle à la même place : la
// position de la copie revient ainsi d'elle-même à la fin de ce qui est écrit.
PasseArchive::Bloc PasseArchive::copier_bloc(std::span<std::uint8_t> source,
                                             std::span<std::uint8_t> relu) {
    const auto echoue = [](std::string message) { return Bloc{{}, std::move(message), 0}; };
    auto lu = archive_.lire(source);
    if (!lu) return echoue(lu.message());
    if (*lu == 0) return Bloc{{}, std::nullopt, total_};
    total_ += *lu;
    if (total_ > taille_) return echoue("Le fichier image a changé pendant sa lecture.");
    const auto ecrit = source.first(*lu);
    if (auto r = plateforme::ecrire_tout(copie_, ecrit); !r) return echoue(r.message());
    if (auto r = copie_.positionner(position_copie_); !r) return echoue(r.message());
    relu = relu.first(*lu);
    if (auto r = plateforme::lire_exact(copie_, relu); !r) {
        return echoue(r.message() == plateforme::lecture_incomplete
                          ? std::string(message_copie_abimee)
                          : r.message());
    }
    if (!std::equal(ecrit.begin(), ecrit.end(), relu.begin())) {
        return echoue(std::string(message_copie_abimee));
    }
    position_copie_ += *lu;
    return Bloc{relu, std::nullopt, total_};
}

void PasseArchive::copier() {
    plateforme::TamponAligne source(taille_bloc);
    for (;;) {
        std::size_t i = 0;
        {
            std::unique_lock garde(verrou_);
            signal_.wait(garde, [this] {
                return arret_ || publies_ - std::min(haches_, servis_) < blocs_.size();
            });
            if (arret_) return;
            i = publies_ % blocs_.size();
        }
        auto bloc = copier_bloc(source.octets(), tampons_[i].octets());
        const bool dernier = bloc.erreur || bloc.octets.empty();
        {
            std::lock_guard garde(verrou_);
            blocs_[i] = std::move(bloc);
            ++publies_;
        }
        signal_.notify_all();
        if (dernier) return;
    }
}

void PasseArchive::hacher() {
    std::unique_lock garde(verrou_);
    for (std::uint64_t k = 0;; ++k) {
        signal_.wait(garde, [&] { return arret_ || publies_ > k; });
        if (arret_) return;
        const Bloc& bloc = blocs_[k % blocs_.size()];
        if (bloc.erreur || bloc.octets.empty()) return;
        const auto octets = bloc.octets;
        garde.unlock();
        sha_.ajouter(octets);
        garde.lock();
        ++haches_;
        signal_.notify_all();
    }
}

void PasseArchive::rendre() {
    {
        std::lock_guard garde(verrou_);
        ++servis_;
    }
    signal_.notify_all();
}

// Les rapports des blocs pris par l'appelant et déjà hachés, dans l'ordre ; avec `tout`,
// après que le fil de l'empreinte les a tous hachés.
void PasseArchive::rapporter(bool tout) {
    std::uint64_t haches = 0;
    {
        std::unique_lock garde(verrou_);
        if (tout) signal_.wait(garde, [this] { return haches_ >= pris_; });
        haches = std::min(haches_, pris_);
    }
    for (; rapportes_ < haches; ++rapportes_) {
        if (progression_) {
            progression_(libelle_archive,
                         static_cast<float>(en_attente_.front()) / static_cast<float>(taille_));
        }
        en_attente_.pop_front();
    }
}

Succes PasseArchive::bloc_suivant() {
    if (erreur_) return echec(*erreur_);
    if (courant_ != nullptr) {
        courant_ = nullptr;
        rendre();
    }
    rapporter(false);
    Bloc* bloc = nullptr;
    {
        std::unique_lock garde(verrou_);
        signal_.wait(garde, [this] { return publies_ > pris_; });
        bloc = &blocs_[pris_ % blocs_.size()];
    }
    // Une erreur vient après les rapports des blocs d'avant.
    if (bloc->erreur) {
        erreur_ = *bloc->erreur;
        rapporter(true);
        return echec(*erreur_);
    }
    if (bloc->octets.empty()) {
        fini_ = true;
        return {};
    }
    ++pris_;
    en_attente_.push_back(bloc->total);
    courant_ = bloc;
    reste_ = bloc->octets;
    return {};
}

Resultat<std::size_t> PasseArchive::lire(std::span<std::uint8_t> tampon) {
    if (reste_.empty() && !fini_) {
        if (auto r = bloc_suivant(); !r) return r.echec();
    }
    const std::size_t n = std::min(tampon.size(), reste_.size());
    std::copy_n(reste_.begin(), n, tampon.begin());
    reste_ = reste_.subspan(n);
    return n;
}

Resultat<std::array<std::uint8_t, 32>> PasseArchive::finir() {
    while (!erreur_ && !fini_) {
        reste_ = {};
        (void)bloc_suivant();
    }
    if (erreur_) return echec(*erreur_);
    rapporter(true);
    // Le fil de l'empreinte a tout haché et s'est arrêté sur la fin de l'archive.
    return sha_.finir();
}

}  // namespace velmora::image
