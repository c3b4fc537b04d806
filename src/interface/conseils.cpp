#include "interface/conseils.hpp"

#include "installateur/installateur.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/fichiers.hpp"

namespace velmora::interface {

namespace {

// Les refus dont la fenêtre sait la cause : la confirmation a déjà été comparée mot pour mot
// avant l'envoi, l'identité refusée est donc celle d'une clé débranchée ou changée.
struct Conseil {
    std::string_view message, conseil;
};
constexpr Conseil conseils_refus[] = {
    {"invalid gzip header",
     ". Ce fichier n’est pas une archive gzip valide : choisis l’archive "
     ".img.gz de Velmora."},
    {installateur::message_identite_invalide,
     " Rebranche la clé puis appuie sur « Actualiser » pour la choisir de nouveau."},
};

constexpr std::string_view ligne_inventaire =
    "La liste des clés USB n’a pas pu être établie. Appuie sur « Actualiser » pour réessayer.";

EtatFichier etat_de(const ChaineSysteme& chemin, std::string& detail) {
    auto f = plateforme::ouvrir_fichier_utilisateur(chemin);
    if (!f) {
        detail = f.message();
        return EtatFichier::absent;
    }
    return *f ? EtatFichier::ordinaire : EtatFichier::pas_ordinaire;
}

std::string entre_parentheses(const std::string& detail) {
    return detail.empty() ? std::string() : " (" + detail + ")";
}

}  // namespace

std::string refus_avec_conseil(std::string message) {
    for (const auto& c : conseils_refus)
        if (message == c.message) return message + std::string(c.conseil);
    return message;
}

std::string inventaire_avec_conseil(std::string_view message) {
    std::string texte(ligne_inventaire);
    if (!message.empty()) texte.append("\n").append(message);
    return texte;
}

std::optional<std::string> message_chemin(const ConstatChemin& c) {
    switch (c.image) {
        case EtatFichier::ordinaire:
            break;
        case EtatFichier::absent:
            return "L’image est introuvable ou illisible à ce chemin" +
                   entre_parentheses(c.detail_image) +
                   ". Vérifie le chemin ou choisis l’archive .img.gz avec « Parcourir ».";
        case EtatFichier::pas_ordinaire:
            return std::string(
                "Le chemin de l’image ne désigne pas un fichier. Choisis l’archive "
                ".img.gz elle-même.");
    }
    switch (c.somme) {
        case EtatFichier::ordinaire:
            return std::nullopt;
        case EtatFichier::absent:
            return "La somme .sha256 est introuvable ou illisible à côté de l’image" +
                   entre_parentheses(c.detail_somme) +
                   ". Place le fichier .sha256 dans le même dossier que l’archive.";
        case EtatFichier::pas_ordinaire:
            return std::string(
                "La somme .sha256 à côté de l’image n’est pas un fichier. Place le "
                "fichier .sha256 de l’archive dans le même dossier.");
    }
    return std::nullopt;
}

ConstatChemin constater_chemin(const ChaineSysteme& chemin) {
    ConstatChemin c;
    c.image = etat_de(chemin, c.detail_image);
    if (c.image == EtatFichier::ordinaire)
        c.somme = etat_de(ChaineSysteme{chemin.octets + ".sha256"}, c.detail_somme);
    return c;
}

}  // namespace velmora::interface
