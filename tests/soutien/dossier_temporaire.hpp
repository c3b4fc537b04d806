// Un dossier de travail propre à un test, supprimé à la fin.
#pragma once

#include <filesystem>
#include <string>

namespace velmora::soutien {

class DossierTemporaire {
  public:
    DossierTemporaire();
    ~DossierTemporaire();
    DossierTemporaire(const DossierTemporaire&) = delete;
    const std::filesystem::path& chemin() const { return chemin_; }
    std::filesystem::path operator/(const std::string& nom) const { return chemin_ / nom; }

  private:
    std::filesystem::path chemin_;
};

}  // namespace velmora::soutien
