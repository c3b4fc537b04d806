#include "elevation/canal.hpp"

#include <array>
#include <deque>
#include <memory>
#include <thread>
#include <variant>

#include "commun/base64.hpp"
#include "elevation/elevation.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/hasard.hpp"
#include "plateforme/reseau.hpp"

namespace velmora::elevation {

namespace {

using installateur::Evenement;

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

class HorlogeSysteme final : public Horloge {
  public:
    std::chrono::steady_clock::time_point maintenant() override {
        return std::chrono::steady_clock::now();
    }
    void dormir(std::chrono::milliseconds duree) override { std::this_thread::sleep_for(duree); }
};

bool annulee(const PartAnnulation& annulation) {
    return annulation && annulation->demandee();
}

// Ligne entière, en attendant autant qu'il faut (après le nonce) ; par courtes attentes quand
// une annulation peut venir, pour la voir à temps.
Resultat<Ligne> lire_ligne(LecteurLignes& lecteur, plateforme::Connexion& connexion,
                           const PartAnnulation& annulation) {
    for (;;) {
        if (auto ligne = lecteur.prendre_ligne()) return std::move(*ligne);
        while (annulation) {
            if (annulation->demandee()) return echec(std::string(message_installation_annulee));
            auto lisible = connexion.attendre_lisible(attente_lecture_max);
            if (!lisible) return lisible.echec();
            if (*lisible) break;
        }
        auto n = connexion.lire(lecteur.a_remplir());
        if (!n) return n.echec();
        lecteur.recus(*n);
    }
}

std::string texte_annulation(bool cle_touchee) {
    std::string texte(message_installation_annulee);
    if (cle_touchee) texte += suffixe_annulation_ecriture;
    return texte;
}

struct EnAttente {
    plateforme::Connexion connexion;
    std::unique_ptr<LecteurLignes> lecteur;
    std::chrono::steady_clock::time_point acceptee;
};

enum class Issue { attendre, refusee, prouvee };

// Ce que la connexion a déjà envoyé suffit-il ? Ne lit que ce qui est arrivé.
Issue examiner(EnAttente& p, std::string_view nonce) {
    for (;;) {
        if (auto ligne = p.lecteur->prendre_ligne()) {
            if (ligne->trop_longue || !est_utf8_valide(ligne->octets)) return Issue::refusee;
            // Une fin immédiate donne une ligne vide : elle ne peut pas être le nonce.
            return egal_temps_constant(rogner_espaces_fin(ligne->octets), nonce) ? Issue::prouvee
                                                                                 : Issue::refusee;
        }
        auto n = p.connexion.lire_disponible(p.lecteur->a_remplir());
        if (!n) return Issue::refusee;
        if (!n->has_value()) return Issue::attendre;
        p.lecteur->recus(**n);
    }
}

Succes relayer(LecteurLignes& lecteur, plateforme::Connexion& connexion,
               Emetteur<Evenement>& evenements, const PartAnnulation& annulation) {
    lecteur.borner(longueur_ligne_max);
    bool cle_touchee = false;
    for (;;) {
        auto ligne = lire_ligne(lecteur, connexion, annulation);
        if (!ligne && annulee(annulation)) return echec(texte_annulation(cle_touchee));
        if (!ligne) return ligne.echec();
        if (ligne->trop_longue) return echec(std::string(message_ligne_trop_longue));
        std::string_view texte = ligne->octets;
        if (texte.empty()) return echec(std::string(message_interrompu));
        if (!est_utf8_valide(texte)) return echec(std::string(plateforme::texte_non_utf8));
        if (texte.ends_with('\n')) texte.remove_suffix(1);
        if (texte.ends_with('\r')) texte.remove_suffix(1);
        auto evenement = installateur::lire_evenement(texte);
        if (!evenement) return evenement.echec();
        const auto* progression = std::get_if<installateur::Progression>(&*evenement);
        if (progression && touche_la_cle(progression->libelle)) cle_touchee = true;
        const bool final = progression == nullptr;
        // La fenêtre a pu disparaître : l'installation va quand même à son terme.
        evenements.envoyer(std::move(*evenement));
        if (final) return {};
    }
}

Succes servir(EnAttente& prouvee, Emetteur<Evenement>& evenements,
              const PartAnnulation& annulation) {
    // Prouvé : lectures sans limite, et plus aucune autre connexion acceptée.
    auto sans_delai = prouvee.connexion.delai_lecture(std::nullopt);
    if (!sans_delai) return sans_delai.echec();
    return relayer(*prouvee.lecteur, prouvee.connexion, evenements, annulation);
}

// Ce qu'un passage sur la file d'attente de l'écoute a donné.
struct Passage {
    bool ecoute_vide = false;          // faux : le temps du passage est écoulé avant
    std::optional<EnAttente> prouvee;  // la connexion qui a montré le nonce
};

// Tout ce que la file d'attente de l'écoute contient, par lots examinés d'un seul relevé du
// système ; borné dans le temps (vrai temps : l'horloge des tests n'avance qu'en dormant).
Resultat<Passage> vider_file(plateforme::Ecouteur& ecouteur, const ControlePair& pair,
                             std::string_view nonce, Horloge& horloge,
                             std::deque<EnAttente>& en_attente) {
    Passage passage;
    const auto debut = std::chrono::steady_clock::now();
    while (!passage.ecoute_vide &&
           std::chrono::steady_clock::now() - debut < duree_acceptations_max) {
        std::vector<plateforme::Connexion> lot;
        while (lot.size() < acceptations_par_tour) {
            auto acceptee = ecouteur.accepter();
            if (!acceptee) return acceptee.echec();
            if (!acceptee->has_value()) {
                passage.ecoute_vide = true;
                break;
            }
            lot.push_back(std::move(**acceptee));
        }
        std::vector<const plateforme::Connexion*> vus;
        for (const auto& c : lot) vus.push_back(&c);
        // Le pair est vu à l'acceptation, tant qu'il tient encore sa socket.
        const auto admis = lot.empty() ? std::vector<bool>() : pair(vus);
        for (std::size_t i = 0; i < lot.size(); ++i) {
            // Un mauvais pair est fermé tout de suite, comme un mauvais nonce.
            plateforme::Connexion connexion = std::move(lot[i]);
            if (i >= admis.size() || !admis[i]) continue;
            EnAttente nouvelle{std::move(connexion),
                               std::make_unique<LecteurLignes>(longueur_ligne_nonce_max),
                               horloge.maintenant()};
            // Le nonce arrive d'ordinaire avec la connexion : lu tout de suite, avant qu'un
            // déluge ne pousse celle-ci dehors.
            const Issue issue = examiner(nouvelle, nonce);
            if (issue == Issue::prouvee) {
                passage.prouvee = std::move(nouvelle);
                return passage;
            }
            if (issue == Issue::refusee) continue;
            if (en_attente.size() >= connexions_en_attente_max) en_attente.pop_front();
            en_attente.push_back(std::move(nouvelle));
        }
    }
    return passage;
}

// Les connexions en attente de leur nonce, lues sans attendre : la première qui le montre ;
// celles qui se trompent ou dépassent leurs deux secondes sont fermées.
std::optional<EnAttente> examiner_en_attente(std::deque<EnAttente>& en_attente,
                                             std::string_view nonce,
                                             std::chrono::steady_clock::time_point maintenant) {
    for (auto it = en_attente.begin(); it != en_attente.end();) {
        const Issue issue = examiner(*it, nonce);
        if (issue == Issue::prouvee) return std::move(*it);
        // Deux secondes en tout, quel que soit le rythme auquel les octets arrivent.
        if (issue == Issue::refusee || maintenant - it->acceptee >= delai_nonce) {
            it = en_attente.erase(it);
        } else {
            ++it;
        }
    }
    return std::nullopt;
}

}  // namespace

// À partir de la préparation, l'installateur a pu écrire sur la clé : il efface le début de la
// clé avant le premier rapport d'écriture.
bool touche_la_cle(std::string_view libelle) {
    return libelle == "Préparation de la clé USB" || libelle == "Écriture de l’image" ||
           libelle == "Relecture et vérification de la clé";
}

Horloge& horloge_systeme() {
    static HorlogeSysteme horloge;
    return horloge;
}

bool pair_admis(const plateforme::VuePair& vue, const plateforme::IdentitePair& attendue) {
    using Etat = plateforme::VuePair::Etat;
    switch (vue.etat) {
        case Etat::connu:
            return vue.identite == attendue;
        case Etat::inaccessible:
            return true;
        case Etat::introuvable:
            return false;
    }
    return false;
}

ControlePair pair_d_identite(plateforme::IdentitePair attendue) {
    return ControlePair::par_lot(
        [attendue = std::move(attendue)](std::span<const plateforme::Connexion* const> lot) {
            std::vector<bool> admis;
            for (const auto& vue : plateforme::voir_pairs(lot)) {
                admis.push_back(pair_admis(vue, attendue));
            }
            return admis;
        });
}

ControlePair pair_installateur() {
    auto attendue = plateforme::identite_installateur();
    // Sans identité connue pour l'installateur, personne ne peut se faire passer pour lui.
    if (!attendue) return [](const plateforme::Connexion&) { return false; };
    return pair_d_identite(std::move(*attendue));
}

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
                    Emetteur<Evenement>& evenements, const RegleAttente& regle,
                    const OptionsCanal& options) {
    Horloge& horloge = options.horloge ? *options.horloge : horloge_systeme();
    const ControlePair pair = options.pair ? options.pair : pair_installateur();
    const auto& annulation = options.annulation;
    // Fermer une connexion, c'est la retirer d'ici : son destructeur ferme la socket. Au
    // retour, quel qu'il soit, l'écoute et toutes les connexions acceptées sont fermées.
    std::deque<EnAttente> en_attente;
    for (;;) {
        if (annulee(annulation)) return echec(texte_annulation(false));
        auto passage = vider_file(ecouteur, pair, nonce, horloge, en_attente);
        if (!passage) return passage.echec();
        auto prouvee = std::move(passage->prouvee);
        if (!prouvee) prouvee = examiner_en_attente(en_attente, nonce, horloge.maintenant());
        if (prouvee) {
            en_attente.clear();
            return servir(*prouvee, evenements, annulation);
        }
        if (auto fin = regle(TourAttente{!en_attente.empty()})) return echec(std::move(*fin));
        // Un déluge encore en file : pas de sommeil, le tour suivant reprend aussitôt.
        if (passage->ecoute_vide) horloge.dormir(attente_entre_essais);
    }
}

}  // namespace velmora::elevation
