// Le débit et le temps restant de l'installation entière, sur des installations simulées.
#include "interface/temps_restant.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image/image.hpp"

namespace velmora::interface {
namespace {

using namespace std::chrono_literals;

TEST(TempsRestant, Arrondis) {
    const struct {
        double secondes;
        const char* texte;
    } cas[] = {
        {0, "quelques secondes restantes"},     {2.4, "quelques secondes restantes"},
        {3, "environ 5 s restantes"},           {7.4, "environ 5 s restantes"},
        {7.6, "environ 10 s restantes"},        {42, "environ 40 s restantes"},
        {57, "environ 55 s restantes"},         {58, "environ 1 min restantes"},
        {80, "environ 1 min 20 s restantes"},   {83, "environ 1 min 20 s restantes"},
        {86, "environ 1 min 30 s restantes"},   {599, "environ 10 min restantes"},
        {629, "environ 10 min restantes"},      {631, "environ 11 min restantes"},
        {3725, "environ 1 h 02 min restantes"},
    };
    for (const auto& c : cas) EXPECT_EQ(texte_temps_restant(c.secondes), c.texte) << c.secondes;
}

TEST(TempsRestant, Debits) {
    const struct {
        double octets_par_seconde;
        const char* texte;
    } cas[] = {{0, "0,0 Mo/s"},           {-3, "0,0 Mo/s"},     {28'440'000, "28,4 Mo/s"},
               {28'460'000, "28,5 Mo/s"}, {1e9, "1000,0 Mo/s"}, {49'999, "0,0 Mo/s"}};
    for (const auto& c : cas)
        EXPECT_EQ(texte_debit(c.octets_par_seconde), c.texte) << c.octets_par_seconde;
}

struct Evenement {
    double t;  // secondes depuis le début
    std::string libelle;
    float fraction;
    std::uint64_t octets;
};

// Une installation comme l'installateur la rapporte : vérification (sans octets), puis
// écriture et relecture, une progression par pourcent entier. `bruit` décale chaque
// progression d'au plus cette part de l'intervalle entre deux pourcents.
std::vector<Evenement> installation(double octets, double ecriture, double lecture, double bruit,
                                    double& debut_ecriture, double& debut_relecture) {
    std::vector<Evenement> v;
    const auto n = static_cast<std::uint64_t>(octets);
    for (int i = 0; i <= 100; ++i)
        v.push_back({0.03 * i, "Vérification SHA-256 de l’archive", i / 100.0f, 0});
    v.push_back({3.1, "Préparation de la clé USB", 0.0f, n});
    double t = 3.2;
    for (auto [libelle, debit, debut] :
         {std::tuple{image::libelle_ecriture, ecriture, &debut_ecriture},
          std::tuple{image::libelle_relecture, lecture, &debut_relecture}}) {
        *debut = t;
        const double pas = octets / debit / 100;
        for (int i = 0; i <= 100; ++i) {
            const double decalage = (i == 0 || i == 100) ? 0 : bruit * ((i * 7) % 5 - 2) / 2.0;
            v.push_back({t + (i + decalage) * pas, std::string(libelle), i / 100.0f, n});
        }
        t += 100 * pas + 0.05;
    }
    return v;
}

// La fenêtre relève tous les 100 ms ; chaque estimation montrée est comparée à la vérité
// et à la précédente.
TEST(TempsRestant, InstallationsSimulees) {
    const struct {
        const char* nom;
        double octets, ecriture, lecture, bruit;
    } cas[] = {
        {"même débit", 1e9, 20e6, 20e6, 0.0},
        {"lecture deux fois plus rapide", 1e9, 20e6, 40e6, 0.0},
        {"progressions irrégulières", 1e9, 20e6, 40e6, 0.4},
        {"grosse image, clé lente", 4e9, 8e6, 25e6, 0.1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        double debut_e = 0, debut_r = 0;
        const auto evenements =
            installation(c.octets, c.ecriture, c.lecture, c.bruit, debut_e, debut_r);
        const double fin = evenements.back().t;
        const double duree_lecture = c.octets / c.lecture;
        TempsRestant t;
        std::size_t suivant = 0;
        std::optional<std::pair<double, double>> precedente;  // instant, secondes montrées
        int revues = 0;
        for (double tau = 0; tau < fin; tau += 0.1) {
            const Instant maintenant = Instant{} + std::chrono::duration_cast<Instant::duration>(
                                                       std::chrono::duration<double>(tau));
            while (suivant < evenements.size() && evenements[suivant].t <= tau) {
                const auto& e = evenements[suivant++];
                t.noter(e.libelle, e.fraction, e.octets,
                        Instant{} + std::chrono::duration_cast<Instant::duration>(
                                        std::chrono::duration<double>(e.t)));
            }
            const auto e = t.estimation(maintenant);
            // Rien pendant la vérification ni les 2 premières secondes de l'écriture ; ensuite,
            // dès deux progressions de l'écriture.
            const double pas_e = c.octets / c.ecriture / 100;
            if (tau < debut_e + 2) {
                EXPECT_FALSE(e) << tau;
                continue;
            }
            if (tau < debut_e + 2 * pas_e) continue;
            ASSERT_TRUE(e) << tau;
            const double verite = fin - tau;
            const bool en_ecriture = tau < debut_r;
            if (precedente && precedente->second != e->secondes) {
                ++revues;
                // Jamais plus de 3 s d'écart au décompte d'une revue à la suivante.
                const double prevu = precedente->second - (tau - precedente->first);
                EXPECT_LE(std::abs(e->secondes - prevu), 3.0 + 1e-6) << tau;
                EXPECT_GE(tau - precedente->first, 1.0 - 1e-6) << tau;
            }
            if (!precedente || precedente->second != e->secondes) precedente = {tau, e->secondes};
            // Le débit de l'étape en cours, une fois mesuré sur ses 10 premières secondes.
            const double debit = en_ecriture ? c.ecriture : c.lecture;
            const double debut_etape = en_ecriture ? debut_e : debut_r;
            if (tau > debut_etape + 10) EXPECT_NEAR(e->debit, debit, debit * 0.05) << tau;
            // Pendant l'écriture : le reste de l'écriture, puis une relecture au même débit.
            if (en_ecriture && tau > debut_e + 10) {
                const double attendu = verite - duree_lecture + c.octets / c.ecriture;
                EXPECT_NEAR(e->secondes, attendu, 0.05 * attendu + 2) << tau;
            }
            // La relecture mesurée ramène l'estimation à la vérité avant sa fin.
            if (!en_ecriture && tau > debut_r + 0.75 * duree_lecture)
                EXPECT_NEAR(e->secondes, verite, 0.05 * verite + 2) << tau;
        }
        EXPECT_GT(revues, 10);
    }
}

TEST(TempsRestant, RienNAvanceOuEtapeSansOctets) {
    const Instant t0{};
    TempsRestant arret;
    arret.noter(std::string(image::libelle_ecriture), 0.3f, 1'000'000, t0);
    arret.noter(std::string(image::libelle_ecriture), 0.3f, 1'000'000, t0 + 3s);
    EXPECT_FALSE(arret.estimation(t0 + 3s));
    TempsRestant sans_octets;
    sans_octets.noter(std::string(image::libelle_ecriture), 0.1f, 0, t0);
    sans_octets.noter(std::string(image::libelle_ecriture), 0.5f, 0, t0 + 3s);
    EXPECT_FALSE(sans_octets.estimation(t0 + 3s));
    // Oublié à la fin d'une installation : la suivante repart de rien.
    TempsRestant t;
    t.noter(std::string(image::libelle_ecriture), 0.0f, 1'000'000, t0);
    t.noter(std::string(image::libelle_ecriture), 0.5f, 1'000'000, t0 + 3s);
    EXPECT_TRUE(t.estimation(t0 + 3s));
    t.oublier();
    EXPECT_FALSE(t.estimation(t0 + 4s));
}

}  // namespace
}  // namespace velmora::interface
