// Horloge de test du canal : le temps n'avance que quand la boucle dort.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "elevation/canal.hpp"

namespace velmora::elevation {

// Horloge qui n'avance que quand la boucle dort, du temps demandé ; elle note chaque sommeil.
class HorlogeFactice final : public Horloge {
  public:
    std::chrono::steady_clock::time_point maintenant() override {
        std::lock_guard verrou(mutex_);
        return debut_ + ecoule_;
    }
    void dormir(std::chrono::milliseconds duree) override {
        {
            std::lock_guard verrou(mutex_);
            sommeils_.push_back(duree);
            ecoule_ += duree;
        }
        // Un peu de vrai temps, pour que les octets des clients arrivent entre deux tours.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::chrono::milliseconds ecoule() {
        std::lock_guard verrou(mutex_);
        return ecoule_;
    }
    std::vector<std::chrono::milliseconds> sommeils() {
        std::lock_guard verrou(mutex_);
        return sommeils_;
    }

  private:
    std::mutex mutex_;
    const std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now();
    std::chrono::milliseconds ecoule_{0};
    std::vector<std::chrono::milliseconds> sommeils_;
};

}  // namespace velmora::elevation
