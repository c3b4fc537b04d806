#include "elevation/canal.hpp"

#include <array>
#include <cstring>
#include <thread>
#include <variant>

#include "commun/base64.hpp"

namespace velmora::elevation {

namespace {

using installateur::Evenement;

constexpr auto attente_entre_essais = std::chrono::milliseconds(150);
constexpr auto delai_nonce = std::chrono::seconds(2);

// Même durée quel que soit l'endroit de la première différence.
bool egal_temps_constant(std::string_view a, std::string_view b) {
    unsigned difference = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? a[i] : 0;
        const unsigned char y = i < b.size() ? b[i] : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

struct Ligne {
    std::string octets;  // jusqu'au LF compris, ou jusqu'à la fin du flux ; vide à la fin
    bool trop_longue = false;
};

// Un seul tampon pour la ligne du nonce et les événements : ce qui est arrivé avec le nonce
// n'est pas perdu.
class LecteurLignes {
  public:
    explicit LecteurLignes(plateforme::Connexion& connexion) : connexion_(connexion) {}

    Resultat<Ligne> lire_ligne() {
        Ligne ligne;
        for (;;) {
            if (debut_ == fin_) {
                auto n = connexion_.lire(tampon_);
                if (!n) return n.echec();
                if (*n == 0) return ligne;
                debut_ = 0;
                fin_ = *n;
            }
            const auto* d = tampon_.data() + debut_;
            const auto* lf = static_cast<const std::uint8_t*>(std::memchr(d, '\n', fin_ - debut_));
            const std::size_t pris = lf ? static_cast<std::size_t>(lf - d) + 1 : fin_ - debut_;
            ligne.octets.append(reinterpret_cast<const char*>(d), pris);
            debut_ += pris;
            // La borne garde la mémoire sous contrôle face à un pair qui n'envoie jamais de LF.
            if (ligne.octets.size() > longueur_ligne_max + 1 ||
                (!lf && ligne.octets.size() > longueur_ligne_max)) {
                ligne.trop_longue = true;
                return ligne;
            }
            if (lf) return ligne;
        }
    }

  private:
    plateforme::Connexion& connexion_;
    std::array<std::uint8_t, taille_tampon_canal> tampon_{};
    std::size_t debut_ = 0;
    std::size_t fin_ = 0;
};

// La connexion montre-t-elle le nonce ? Toute faute ferme seulement cette connexion.
bool nonce_prouve(LecteurLignes& lecteur, std::string_view nonce) {
    auto ligne = lecteur.lire_ligne();
    if (!ligne || ligne->trop_longue || !est_utf8_valide(ligne->octets)) return false;
    return egal_temps_constant(rogner_espaces_fin(ligne->octets), nonce);
}

Succes relayer(LecteurLignes& lecteur, Emetteur<Evenement>& evenements) {
    for (;;) {
        auto ligne = lecteur.lire_ligne();
        if (!ligne) return ligne.echec();
        if (ligne->trop_longue) return echec(std::string(message_ligne_trop_longue));
        std::string_view texte = ligne->octets;
        if (texte.empty()) return echec(std::string(message_interrompu));
        if (!est_utf8_valide(texte)) return echec(std::string(plateforme::texte_non_utf8));
        if (texte.ends_with('\n')) texte.remove_suffix(1);
        if (texte.ends_with('\r')) texte.remove_suffix(1);
        auto evenement = installateur::lire_evenement(texte);
        if (!evenement) return evenement.echec();
        const bool final = !std::holds_alternative<installateur::Progression>(*evenement);
        // La fenêtre a pu disparaître : l'installation va quand même à son terme.
        evenements.envoyer(std::move(*evenement));
        if (final) return {};
    }
}

}  // namespace

Resultat<CanalOuvert> ouvrir_canal() {
    auto ecouteur = plateforme::ecouter_boucle_locale();
    if (!ecouteur) return ecouteur.echec();
    std::array<std::uint8_t, 24> hasard{};
    auto tire = plateforme::tirer_hasard(hasard);
    if (!tire) return tire.echec();
    auto adresse = ecouteur->adresse_locale();
    if (!adresse) return adresse.echec();
    return CanalOuvert{std::move(*ecouteur), *adresse,
                       base64::encoder(std::string_view(
                           reinterpret_cast<const char*>(hasard.data()), hasard.size()))};
}

Succes suivre_canal(plateforme::Ecouteur ecouteur, std::string_view nonce,
                    Emetteur<Evenement>& evenements, const RegleAttente& regle) {
    for (;;) {
        auto acceptee = ecouteur.accepter();
        if (!acceptee) return acceptee.echec();
        if (!acceptee->has_value()) {
            if (auto fin = regle()) return echec(std::move(*fin));
            std::this_thread::sleep_for(attente_entre_essais);
            continue;
        }
        plateforme::Connexion connexion = std::move(**acceptee);
        auto delai = connexion.delai_lecture(delai_nonce);
        if (!delai) return delai.echec();
        LecteurLignes lecteur(connexion);
        if (!nonce_prouve(lecteur, nonce)) continue;  // connexion fermée, on attend encore
        // Prouvé : lectures sans limite, et plus aucune autre connexion acceptée.
        auto sans_delai = connexion.delai_lecture(std::nullopt);
        if (!sans_delai) return sans_delai.echec();
        return relayer(lecteur, evenements);
    }
}

}  // namespace velmora::elevation
