// Demande d'arrêt partagée entre la fenêtre et le fil qui suit l'installation.
#pragma once

#include <atomic>
#include <memory>

namespace velmora {

// La fenêtre la lève ; le suivi de l'installation la lit à chaque tour, sans attendre.
class Annulation {
  public:
    void demander() noexcept { demandee_.store(true, std::memory_order_release); }
    bool demandee() const noexcept { return demandee_.load(std::memory_order_acquire); }

  private:
    std::atomic<bool> demandee_{false};
};

using PartAnnulation = std::shared_ptr<Annulation>;

}  // namespace velmora
