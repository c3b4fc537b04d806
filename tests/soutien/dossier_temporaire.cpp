#include "soutien/dossier_temporaire.hpp"

#include <atomic>
#include <chrono>
#include <random>

namespace velmora::soutien {

DossierTemporaire::DossierTemporaire() {
    static std::atomic<unsigned> compteur{0};
    std::random_device alea;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto essai =
            base / ("velmora-test-" + std::to_string(alea()) + "-" + std::to_string(compteur++));
        if (std::filesystem::create_directory(essai)) {
            chemin_ = essai;
            return;
        }
    }
}

DossierTemporaire::~DossierTemporaire() {
    std::error_code ignore;
    std::filesystem::remove_all(chemin_, ignore);
}

}  // namespace velmora::soutien
