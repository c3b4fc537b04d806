// La seule passe sur l'archive : chaque bloc lu est écrit dans la copie privée puis relu
// depuis elle, sur un fil à lui ; le décompresseur ne reçoit que ces octets relus, ceux que
// l'écriture sur la clé décompressera de nouveau. Un fil d'aide en calcule l'empreinte.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "image/image.hpp"
#include "plateforme/peripherique.hpp"
#include "plateforme/sha256.hpp"

namespace velmora::image {

inline constexpr std::string_view message_copie_abimee =
    "La copie temporaire de l’archive ne relit pas ce qui y a été écrit.";

// Des blocs relus d'avance : l'écriture de la copie, lente par moments quand la machine est
// chargée, ne fait pas attendre le décompresseur.
inline constexpr std::size_t blocs_copie = 8;

// Le décompresseur lit ce périphérique ; la copie se fait derrière, sur le fil de la copie.
// Les rapports de l'archive partent sur le fil de l'appelant, dans l'ordre, pour les blocs
// hachés ; la première erreur de la lecture, de l'écriture ou de la relecture arrête tout.
class PasseArchive final : public plateforme::Peripherique {
  public:
    PasseArchive(plateforme::Peripherique& archive, std::uint64_t taille,
                 plateforme::Peripherique& copie, const Rapporteur& progression,
                 std::size_t nombre = blocs_copie);
    ~PasseArchive() override;  // arrête et attend les deux fils
    PasseArchive(const PasseArchive&) = delete;
    PasseArchive& operator=(const PasseArchive&) = delete;

    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override;
    // La source ne sert qu'à être lue une fois, du début à la fin.
    Succes positionner(std::uint64_t) override { return echec("archive lue d'un bout à l'autre"); }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t>) override { return std::size_t{0}; }
    Succes vider() override { return {}; }

    // Laisse passer ce qui reste sans le décompresser (après une erreur de l'image) et rend
    // l'empreinte de l'archive ; une erreur de l'archive ou de la copie passe avant tout.
    Resultat<std::array<std::uint8_t, 32>> finir();

  private:
    struct Bloc {
        std::span<std::uint8_t> octets;  // relus de la copie ; vide : fin de l'archive
        std::optional<std::string> erreur;
        std::uint64_t total = 0;  // T après ce bloc, pour son rapport
    };

    void copier();  // fil de la copie
    void hacher();  // fil de l'empreinte
    Bloc copier_bloc(std::span<std::uint8_t> source, std::span<std::uint8_t> relu);
    // Fil de l'appelant : le bloc suivant, une fois les rapports des blocs hachés partis.
    Succes bloc_suivant();
    void rapporter(bool tout);
    void rendre();  // le bloc courant n'est plus lu par l'appelant

    plateforme::Peripherique& archive_;
    std::uint64_t taille_;
    plateforme::Peripherique& copie_;
    const Rapporteur& progression_;

    std::vector<plateforme::TamponAligne> tampons_;
    std::vector<Bloc> blocs_;
    std::uint64_t publies_ = 0;  // par le fil de la copie
    std::uint64_t haches_ = 0;   // par le fil de l'empreinte
    std::uint64_t servis_ = 0;   // rendus par l'appelant
    std::uint64_t pris_ = 0;     // pris par l'appelant (fin et erreur exceptées)
    bool arret_ = false;
    std::mutex verrou_;
    std::condition_variable signal_;

    // Fil de la copie seul.
    std::uint64_t total_ = 0;
    std::uint64_t position_copie_ = 0;
    // Fil de l'empreinte seul, jusqu'à ce que l'appelant l'ait vu finir.
    plateforme::Sha256 sha_;
    // Fil de l'appelant seul.
    std::deque<std::uint64_t> en_attente_;  // T des blocs pris, pas encore rapportés
    std::uint64_t rapportes_ = 0;
    const Bloc* courant_ = nullptr;        // le bloc que l'appelant lit
    std::span<const std::uint8_t> reste_;  // sa part pas encore servie
    bool fini_ = false;
    std::optional<std::string> erreur_;
    std::thread fil_empreinte_;
    std::thread fil_copie_;  // derniers : démarrent quand tout le reste existe
};

}  // namespace velmora::image
