// La vérification sur de faux fichiers : une copie privée abîmée en chemin est refusée par
// la vérification même, avant que la clé ne soit touchée ; une archive qui change en cours
// de lecture est refusée quel que soit l'avance prise par la copie.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/passe_archive.hpp"
#include "image/verification.hpp"
#include "plateforme/erreurs.hpp"
#include "soutien/archives.hpp"
#include "soutien/disques_faux.hpp"
#include "soutien/modele_gpt.hpp"

namespace {

using namespace velmora;
using namespace velmora::soutien;

constexpr std::uint64_t mio = 1 << 20;

// Une archive en mémoire, rendue par lectures de 1 Mio au plus ; `apres` est appelé avant la
// lecture de rang `rang` (dès 0) et peut la changer.
class ArchiveMemoire final : public plateforme::Peripherique {
  public:
    explicit ArchiveMemoire(std::vector<std::uint8_t> octets) : octets_(std::move(octets)) {}
    Succes positionner(std::uint64_t) override { return echec("pas de positionnement"); }
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        if (changer && lectures_++ == rang) changer(octets_);
        position_ = std::min(position_, octets_.size());
        const std::size_t n = std::min<std::size_t>(tampon.size(), octets_.size() - position_);
        std::copy_n(octets_.begin() + static_cast<std::ptrdiff_t>(position_), n, tampon.begin());
        position_ += n;
        return n;
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t>) override { return std::size_t{0}; }
    Succes vider() override { return {}; }

    std::function<void(std::vector<std::uint8_t>&)> changer;
    std::size_t rang = 0;

  private:
    std::vector<std::uint8_t> octets_;
    std::size_t position_ = 0;
    std::size_t lectures_ = 0;
};

// La copie privée sur un disque en mémoire ; ce qui est écrit à partir de l'octet `abime_a`
// y arrive faux (un bit changé) ou n'y arrive pas (`perdu`), et l'écriture se dit réussie.
class CopieAbimee final : public plateforme::Peripherique {
  public:
    CopieAbimee(std::uint64_t taille, std::uint64_t abime_a, bool perdu)
        : dessous_(taille), abime_a_(abime_a), perdu_(perdu) {}
    Succes positionner(std::uint64_t position) override {
        position_ = position;
        return dessous_.positionner(position);
    }
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override {
        auto n = dessous_.lire(tampon);
        if (n) position_ += *n;
        return n;
    }
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override {
        std::vector<std::uint8_t> arrive(donnees.begin(), donnees.end());
        const bool touche = position_ + arrive.size() > abime_a_;
        if (touche && perdu_) {
            position_ += arrive.size();
            (void)dessous_.positionner(position_);
            return arrive.size();
        }
        if (touche)
            arrive[static_cast<std::size_t>(std::max(abime_a_, position_) - position_)] ^= 4;
        auto n = dessous_.ecrire(arrive);
        if (n) position_ += *n;
        return n;
    }
    Succes vider() override { return {}; }

  private:
    DisqueMemoire dessous_;
    std::uint64_t abime_a_;
    bool perdu_;
    std::uint64_t position_ = 0;
};

class PasseArchiveTest : public ::testing::Test {
  protected:
    PasseArchiveTest() {
        ModeleImage m;
        m.lba_secours = 40000;  // 20 Mio d'image, plus de 3 Mio d'archive
        image_ = fabriquer_image(m);
        gz_ = gzip(image_);
        somme_ = sha256_hex(gz_);
    }

    // Le message de la vérification, et les rapports de l'archive reçus.
    std::string verifier(plateforme::Peripherique& archive, plateforme::Peripherique& copie,
                         std::size_t* rapports_archive = nullptr) {
        std::size_t n = 0;
        auto r = image::verifier_contenu(archive, gz_.size(), copie, somme_,
                                         [&](std::string_view l, float) {
                                             if (l == "Vérification SHA-256 de l’archive") ++n;
                                         });
        if (rapports_archive != nullptr) *rapports_archive = n;
        if (!r) return r.message();
        EXPECT_EQ(hexadecimal(r->somme), sha256_hex(image_));
        return "réussite";
    }

    std::vector<std::uint8_t> image_;
    std::vector<std::uint8_t> gz_;
    std::string somme_;
};

TEST_F(PasseArchiveTest, CopieFideleLaisseeAuDebut) {
    ASSERT_GT(gz_.size(), 3 * mio);
    ArchiveMemoire archive(gz_);
    DisqueMemoire copie(gz_.size() + mio);
    std::size_t rapports = 0;
    EXPECT_EQ(verifier(archive, copie, &rapports), "réussite");
    EXPECT_EQ(rapports, (gz_.size() + mio - 1) / mio);
    EXPECT_EQ(copie.contenu(0, gz_.size()), gz_);
    std::vector<std::uint8_t> debut(16);
    ASSERT_TRUE(plateforme::lire_exact(copie, debut));
    EXPECT_TRUE(std::equal(debut.begin(), debut.end(), gz_.begin())) << "copie remise au début";
}

// Ce que l'écriture décompressera est ce que la vérification a décompressé : une copie qui
// ne relit pas l'archive est refusée, avec les rapports des seuls blocs d'avant.
TEST_F(PasseArchiveTest, CopieAbimeeEnChemin) {
    const std::string abimee(image::message_copie_abimee);
    struct Cas {
        const char* nom;
        std::uint64_t abime_a;
        bool perdu;
        std::size_t rapports;  // blocs de l'archive rapportés avant l'échec
    };
    const std::vector<Cas> cas = {
        {"un bit dans la tête de l'image", 100, false, 0},
        {"un bit dans le troisième bloc", 2 * mio + 12345, false, 2},
        {"le dernier octet", gz_.size() - 1, false, (gz_.size() - 1) / mio},
        {"écritures perdues dès le deuxième bloc", mio, true, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ArchiveMemoire archive(gz_);
        CopieAbimee copie(gz_.size() + mio, c.abime_a, c.perdu);
        std::size_t rapports = 0;
        EXPECT_EQ(verifier(archive, copie, &rapports), abimee);
        EXPECT_EQ(rapports, c.rapports);
    }
}

// Les pannes de la copie donnent le texte du système, après les rapports des blocs d'avant.
TEST_F(PasseArchiveTest, PannesDeLaCopie) {
    struct Cas {
        const char* nom;
        Pannes pannes;
        std::size_t rapports;
        std::string attendu;
    };
    Pannes ecriture;
    ecriture.code_ecrire = 28;  // plus de place
    ecriture.ecrire_a = 3 * mio;
    Pannes relecture;
    relecture.code_lire = 5;
    relecture.lire_a = 2 * mio + 1;
    Pannes pleine;
    pleine.plein_a = mio + 7;
    const std::vector<Cas> cas = {
        {"écriture refusée", ecriture, 3, plateforme::texte_erreur_systeme(28)},
        {"relecture en erreur", relecture, 2, plateforme::texte_erreur_systeme(5)},
        {"copie pleine", pleine, 1, "failed to write whole buffer"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ArchiveMemoire archive(gz_);
        DisqueMemoire memoire(gz_.size() + mio);
        DisqueFautif copie(memoire, c.pannes);
        std::size_t rapports = 0;
        EXPECT_EQ(verifier(archive, copie, &rapports), c.attendu);
        EXPECT_EQ(rapports, c.rapports);
    }
}

// La taille lue au départ borne l'archive ; une archive raccourcie est prise par l'empreinte.
TEST_F(PasseArchiveTest, ArchiveQuiChangePendantSaLecture) {
    struct Cas {
        const char* nom;
        std::function<void(std::vector<std::uint8_t>&)> changer;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"un octet de plus", [](auto& o) { o.push_back(0); },
         "Le fichier image a changé pendant sa lecture."},
        {"un octet de moins", [](auto& o) { o.pop_back(); },
         "La somme SHA-256 de l’archive est incorrecte."},
        {"un Mio de moins", [](auto& o) { o.resize(o.size() - mio); },
         "La somme SHA-256 de l’archive est incorrecte."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ArchiveMemoire archive(gz_);
        archive.changer = c.changer;
        archive.rang = 2;
        DisqueMemoire copie(gz_.size() + 2 * mio);
        EXPECT_EQ(verifier(archive, copie), c.attendu);
    }
}

}  // namespace
