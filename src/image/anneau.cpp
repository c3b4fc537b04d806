#include "image/anneau.hpp"

namespace velmora::image {

Anneau::Anneau(std::size_t nombre, std::size_t taille_tampon) : blocs_(nombre) {
    tampons_.reserve(nombre);
    for (std::size_t i = 0; i < nombre; ++i) tampons_.emplace_back(taille_tampon);
}

Anneau::Bloc* Anneau::libre() {
    std::unique_lock garde(verrou_);
    signal_.wait(garde, [this] { return arret_ || publies_ - rendus_ < blocs_.size(); });
    if (arret_) return nullptr;
    const std::size_t i = publies_ % blocs_.size();
    blocs_[i] = Bloc{tampons_[i].octets(), std::nullopt};
    return &blocs_[i];
}

void Anneau::publier() {
    {
        std::lock_guard garde(verrou_);
        ++publies_;
    }
    signal_.notify_all();
}

Anneau::Bloc* Anneau::plein() {
    std::unique_lock garde(verrou_);
    signal_.wait(garde, [this] { return arret_ || publies_ > rendus_; });
    if (arret_) return nullptr;
    return &blocs_[rendus_ % blocs_.size()];
}

void Anneau::rendre() {
    {
        std::lock_guard garde(verrou_);
        ++rendus_;
    }
    signal_.notify_all();
}

void Anneau::arreter() {
    {
        std::lock_guard garde(verrou_);
        arret_ = true;
    }
    signal_.notify_all();
}

}  // namespace velmora::image
