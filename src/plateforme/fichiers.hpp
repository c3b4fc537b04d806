// Les fichiers ordinaires : ouverture, métadonnées, contenu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "commun/resultat.hpp"
#include "commun/texte.hpp"
#include "plateforme/peripherique.hpp"

namespace velmora::plateforme {

struct Metadonnees {
    bool fichier_ordinaire = false;  // ni dossier, ni lien symbolique
    std::uint64_t taille = 0;
};

// Windows : un fichier qui est un point d'analyse (reparse point) n'est refusé que pour un
// lien symbolique ou un point de montage (jonction) ; les autres étiquettes (fichiers en
// nuage, dédupliqués...) restent des fichiers ordinaires.
bool etiquette_analyse_refusee(std::uint32_t etiquette);

class Fichier final : public Peripherique {
  public:
    Fichier(Fichier&&) noexcept;
    Fichier& operator=(Fichier&&) noexcept;
    ~Fichier() override;

    Succes positionner(std::uint64_t position) override;
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) override;
    Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) override;
    Succes vider() override;
    bool lecture_directe(bool activer) override;  // O_DIRECT sous Linux ; rien sous Windows
    // IOCTL_DISK_UPDATE_PROPERTIES sous Windows ; rien sous Linux, où le disque brut n'est pas
    // un Fichier.
    Succes actualiser_partitions() override;
    // Windows : la dernière erreur de lecture, d'écriture ou de purge ; jamais sur POSIX.
    bool support_disparu() override;
    Resultat<Metadonnees> metadonnees() const;

    struct Poignee;  // propre à chaque système

  private:
    explicit Fichier(std::unique_ptr<Poignee> p);
    std::unique_ptr<Poignee> poignee_;
    friend Resultat<Fichier> ouvrir_lecture_partagee(const ChaineSysteme&);
    friend Resultat<Fichier> ouvrir_lecture_ecriture(const ChaineSysteme&);
    friend Resultat<Fichier> creer_copie_privee();
    friend Resultat<std::optional<Fichier>> ouvrir_fichier_utilisateur(const ChaineSysteme&);
};

// Lecture seule ; les autres peuvent lire, écrire et supprimer le fichier pendant ce temps.
Resultat<Fichier> ouvrir_lecture_partagee(const ChaineSysteme& chemin);
// Lecture et écriture d'un fichier existant (un disque de test est un fichier ordinaire).
Resultat<Fichier> ouvrir_lecture_ecriture(const ChaineSysteme& chemin);
// Fichier anonyme du dossier temporaire, partagé avec personne, supprimé à la fermeture.
Resultat<Fichier> creer_copie_privee();

// Tout le contenu d'un fichier (petits fichiers : les polices).
Resultat<std::string> lire_fichier_entier(const ChaineSysteme& chemin);

// L'image ou sa somme, que nomme l'utilisateur et que l'installateur lit avec les droits
// administrateur : ouverte en lecture partagée sans jamais attendre (tube nommé, périphérique)
// et seulement si c'est un fichier ordinaire ; rien sinon. Un lien vers un fichier ordinaire
// est suivi sous Linux ; sous Windows un lien symbolique ou une jonction n'est pas suivi.
// Linux, lancé par pkexec (PKEXEC_UID) : ouverte avec l'identité de fichiers (fsuid, fsgid,
// groupes) de l'utilisateur qui l'a demandé, et les droits root reviennent aussitôt après.
Resultat<std::optional<Fichier>> ouvrir_fichier_utilisateur(const ChaineSysteme& chemin);
// Une somme .sha256 plus longue n'en est pas une : au plus ce que la mémoire lit sans compter.
inline constexpr std::size_t taille_somme_max = 4096;

}  // namespace velmora::plateforme
