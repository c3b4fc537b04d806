#include "image/hachage.hpp"

namespace velmora::image {

HachageEnFond::HachageEnFond(std::size_t taille_tampon)
    : tampons_{plateforme::TamponAligne(taille_tampon), plateforme::TamponAligne(taille_tampon)},
      fil_([this] { boucle(); }) {}

HachageEnFond::~HachageEnFond() {
    {
        std::lock_guard garde(verrou_);
        arret_ = true;
    }
    signal_.notify_all();
    fil_.join();
}

std::span<std::uint8_t> HachageEnFond::tampon() {
    std::unique_lock garde(verrou_);
    signal_.wait(garde, [this] { return !occupes_[courant_]; });
    return tampons_[courant_].octets();
}

void HachageEnFond::hacher(std::size_t n) {
    {
        std::lock_guard garde(verrou_);
        tailles_[courant_] = n;
        occupes_[courant_] = true;
        file_.push_back(courant_);
        courant_ ^= 1;
    }
    signal_.notify_all();
}

std::array<std::uint8_t, 32> HachageEnFond::finir() {
    std::unique_lock garde(verrou_);
    signal_.wait(garde, [this] { return file_.empty() && !occupes_[0] && !occupes_[1]; });
    return sha_.finir();
}

void HachageEnFond::boucle() {
    std::unique_lock garde(verrou_);
    for (;;) {
        signal_.wait(garde, [this] { return arret_ || !file_.empty(); });
        // À l'arrêt, les blocs en attente ne comptent plus : l'empreinte ne sera pas lue.
        if (arret_) return;
        const std::size_t i = file_.front();
        file_.pop_front();
        garde.unlock();
        sha_.ajouter(tampons_[i].octets().first(tailles_[i]));
        garde.lock();
        occupes_[i] = false;
        signal_.notify_all();
    }
}

}  // namespace velmora::image
