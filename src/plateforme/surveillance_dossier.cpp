#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "plateforme/branchements.hpp"

namespace velmora::plateforme {

namespace {

namespace fs = std::filesystem;

// Nom de chaque entrée et sa taille : une carte changée dans un lecteur garde son nom.
std::map<std::string, std::string> relever(const fs::path& dossier) {
    std::map<std::string, std::string> releve;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::ifstream f(it->path() / "size");
        releve[it->path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return releve;
}

class SurveillanceDossier final : public SurveillanceDisques {
  public:
    SurveillanceDossier(fs::path dossier, std::chrono::milliseconds intervalle,
                        std::function<void()> signaler)
        : fil_([this, dossier = std::move(dossier), intervalle, signaler = std::move(signaler)] {
              tourner(dossier, intervalle, signaler);
          }) {}
    ~SurveillanceDossier() override {
        {
            std::lock_guard g(verrou_);
            arret_ = true;
        }
        reveil_.notify_all();
        fil_.join();
    }

  private:
    void tourner(const fs::path& dossier, std::chrono::milliseconds intervalle,
                 const std::function<void()>& signaler) {
        auto precedent = relever(dossier);
        std::unique_lock g(verrou_);
        while (!reveil_.wait_for(g, intervalle, [this] { return arret_; })) {
            g.unlock();
            auto releve = relever(dossier);
            if (releve != precedent) {
                precedent = std::move(releve);
                signaler();
            }
            g.lock();
        }
    }

    std::mutex verrou_;
    std::condition_variable reveil_;
    bool arret_ = false;
    std::thread fil_;  // en dernier : démarré une fois le reste prêt
};

}  // namespace

std::unique_ptr<SurveillanceDisques> surveiller_dossier(ChaineSysteme dossier,
                                                        std::chrono::milliseconds intervalle,
                                                        std::function<void()> signaler) {
    try {
        return std::make_unique<SurveillanceDossier>(fs::u8path(dossier.octets), intervalle,
                                                     std::move(signaler));
    } catch (const std::system_error&) {
        return nullptr;  // pas de fil : la liste ne se rafraîchit qu'à la demande
    }
}

}  // namespace velmora::plateforme
