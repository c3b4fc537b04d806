// Les services du système d'exploitation, vus de la même façon sur Windows et sur POSIX.
// Les implémentations sont dans windows/ et posix/ ; CMake choisit le dossier.
// Les erreurs du système deviennent ici, une fois pour toutes, des messages texte.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/adresse.hpp"
#include "commun/resultat.hpp"
#include "commun/texte.hpp"

namespace velmora::plateforme {

// ---------------------------------------------------------------- Erreurs

// "{message du système} (os error {code})", ou la forme de repli de Windows.
std::string texte_erreur_systeme(std::uint32_t code);
// Le texte de la dernière erreur du système pour le fil courant (errno, GetLastError).
std::string texte_derniere_erreur();
// Les mêmes textes dans un échec qui garde le code, pour qui doit dire quoi faire.
Echec echec_systeme(std::uint32_t code);
Echec echec_derniere_erreur();
// Un autre programme tient la ressource : EBUSY ; ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION.
bool code_occupe(std::uint32_t code);
// Le périphérique a disparu (clé retirée) : ENODEV, ENXIO, ENOSPC ; ERROR_DEVICE_NOT_CONNECTED,
// ERROR_NO_SUCH_DEVICE, ERROR_NOT_READY, ERROR_FILE_NOT_FOUND.
bool code_support_disparu(std::uint32_t code);

// Linux : la locale des textes du système. Celle de l'environnement (LC_ALL, LC_MESSAGES, LANG),
// sinon, pkexec les ayant effacées, celle du système, lue dans les contenus donnés dans l'ordre
// (/etc/locale.conf, /etc/default/locale) ; vide pour les textes anglais de la locale C.
std::string locale_des_messages(const char* lc_all, const char* lc_messages, const char* lang,
                                const std::vector<std::string>& fichiers);
// Linux : le texte de `code` dans la locale `nom` (UTF-8 seulement), sinon celui de la locale C.
std::string texte_erreur_systeme_en(std::uint32_t code, const std::string& nom);

inline constexpr std::string_view lecture_incomplete = "failed to fill whole buffer";
inline constexpr std::string_view ecriture_incomplete = "failed to write whole buffer";
inline constexpr std::string_view texte_non_utf8 = "stream did not contain valid UTF-8";

// Codes du système pour quelques cas que les tests provoquent.
std::uint32_t code_fichier_absent();
std::uint32_t code_disque_plein();    // ENOSPC, ERROR_DISK_FULL
std::uint32_t code_partage_refuse();  // EBUSY, ERROR_SHARING_VIOLATION

// ---------------------------------------------------------------- Programme et console

// Première instruction du programme : sous Windows, toute DLL chargée ensuite (par nous ou par
// une bibliothèque) ne vient que du dossier système. Sans effet ailleurs.
void restreindre_chargement_dll();

// Arguments après le nom du programme, sans conversion.
std::vector<ChaineSysteme> arguments_programme(int argc, char** argv);

// Texte UTF-8 ; par l'interface large de la console quand le flux en est une.
void ecrire_sortie(std::string_view utf8);
void ecrire_erreur(std::string_view utf8);

// Une console où ce processus est seul a été créée pour lui (lancé depuis l'Explorateur, ou
// élevé par Start-Process) : la fermer le tuerait. Celle d'un cmd.exe ou d'un PowerShell en
// compte au moins deux ; zéro, pas de console.
constexpr bool console_a_soi_seul(std::uint32_t processus_attaches) {
    return processus_attaches == 1;
}
// Se détache d'une telle console (Windows) ; sans effet ailleurs ou dans tout autre cas.
void quitter_console_a_soi_seul();
// Le processus a une console (Windows : GetConsoleWindow, nulle sans console ou après
// FreeConsole) ; toujours vrai ailleurs, où l'erreur standard est toujours là.
bool console_presente();
// Un message que l'utilisateur doit voir sans console : une boîte de message (Windows :
// MessageBoxW, titre « Velmora USB ») ; rien ailleurs.
void montrer_alerte(std::string_view utf8);

// ---------------------------------------------------------------- Fichiers et disques

// Un bloc positionnable : fichier ordinaire, disque brut, ou faux disque de test.
class Peripherique {
  public:
    virtual ~Peripherique() = default;
    // Place la position à l'octet absolu `position`.
    virtual Succes positionner(std::uint64_t position) = 0;
    // Lit au plus `tampon.size()` octets ; 0 à la fin.
    virtual Resultat<std::size_t> lire(std::span<std::uint8_t> tampon) = 0;
    // Écrit au plus `donnees.size()` octets ; 0 quand plus rien n'est accepté.
    virtual Resultat<std::size_t> ecrire(std::span<const std::uint8_t> donnees) = 0;
    // Vide les caches du système jusqu'au support.
    virtual Succes vider() = 0;
    // Lectures suivantes depuis le support, sans le cache du système (vrai), ou de nouveau
    // par le cache (faux). Rend vrai quand les lectures contournent désormais le cache ;
    // faux quand le support ou le système ne le permet pas, et rien ne change alors.
    // En lecture directe, les tampons doivent venir de TamponAligne.
    virtual bool lecture_directe(bool /*activer*/) { return false; }
    // Disque brut : le système relit sa table de partitions. Sans effet ailleurs.
    virtual Succes actualiser_partitions() { return {}; }
    // Après un échec ou une opération qui n'a rien pris : vrai quand le périphérique a
    // disparu (clé retirée), d'après la dernière erreur ou ce qu'en dit le système.
    virtual bool support_disparu() { return false; }
};

// Tampon aligné sur une page (4 096 octets), rempli de zéros : ce que demande une lecture
// directe (adresse, taille et position multiples du secteur).
class TamponAligne {
  public:
    static constexpr std::size_t alignement = 4096;
    explicit TamponAligne(std::size_t taille);
    TamponAligne(TamponAligne&& autre) noexcept;
    TamponAligne& operator=(TamponAligne&& autre) noexcept;
    ~TamponAligne();
    std::span<std::uint8_t> octets() const { return {donnees_, taille_}; }

  private:
    std::uint8_t* donnees_ = nullptr;
    std::size_t taille_ = 0;
};

// Lecture exacte : "failed to fill whole buffer" si le flux finit avant.
Succes lire_exact(Peripherique& p, std::span<std::uint8_t> tampon);
// Écriture complète : "failed to write whole buffer" si le support refuse la suite.
Succes ecrire_tout(Peripherique& p, std::span<const std::uint8_t> donnees);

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
    // IOCTL_DISK_UPDATE_PROPERTIES sous Windows ; rien pour l'instant sur POSIX.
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

// ---------------------------------------------------------------- Empreintes

// SHA-256 incrémental (libcrypto sur Linux, CNG sur Windows).
class Sha256 {
  public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    ~Sha256();
    void ajouter(std::span<const std::uint8_t> donnees);
    std::array<std::uint8_t, 32> finir();

    struct Etat;

  private:
    std::unique_ptr<Etat> etat_;
};

// ---------------------------------------------------------------- Nom de fichier

// Le dernier composant d'un chemin, tel qu'écrit (séparateurs finaux ignorés) ; rien pour
// un chemin qui finit par "." ou "..", ou qui n'a pas de nom (racine, lecteur seul).
std::optional<std::string> nom_de_fichier(const ChaineSysteme& chemin);

// ---------------------------------------------------------------- Programmes

// Drapeau de création de Windows qui évite une fenêtre de console ; ignoré ailleurs.
inline constexpr std::uint32_t creer_sans_fenetre = 0x08000000;

struct Commande {
    // Chemin complet, ou sur POSIX nom cherché dans les seuls dossiers absolus de PATH.
    ChaineSysteme programme;
    std::vector<ChaineSysteme> arguments;
    // Ajoutées à l'environnement hérité.
    std::vector<std::pair<std::string, ChaineSysteme>> environnement;
    // Retirées de l'environnement hérité : un nom, ou un préfixe suivi de « * » ; sans égard à
    // la casse, comme les noms de Windows.
    std::vector<std::string> retirees;
    std::uint32_t drapeaux = 0;
    std::optional<ChaineSysteme> dossier;  // dossier de travail ; celui de l'appelant sinon
};

// Le nom répond à l'un des motifs de `Commande::retirees`.
bool variable_retiree(std::string_view nom, const std::vector<std::string>& motifs);

struct SortieProgramme {
    std::int64_t code = 0;  // code de sortie
    std::string sortie;     // sortie standard, complète
    std::string erreur;     // erreur standard, complète
};

// Sans console, un programme console lancé sans drapeau en reçoit une neuve, visible : tout
// PowerShell part alors avec CREATE_NO_WINDOW. Avec une console, il garde les drapeaux qu'il
// demande (l'inventaire et les volumes la partagent, cachée s'il le faut).
constexpr std::uint32_t drapeaux_powershell(std::uint32_t demandes, bool console) {
    return console ? demandes : demandes | creer_sans_fenetre;
}
// Tests seulement, avant tout fil : la console que croit avoir commande_powershell (rien : la
// vraie), et un témoin qui voit chaque commande qu'executer_programme ou demarrer_programme
// lance (rien : aucun).
void simuler_console(std::optional<bool> console);
void observer_lancements(std::function<void(const Commande&)> observateur);
// Appelé par le lancement d'executer_programme et de demarrer_programme.
void noter_lancement(const Commande& commande);

// Lance, attend et capture. Entrée standard vide et fermée ; les deux sorties sont vidées
// pendant l'attente. C'est le programme qu'on attend : à sa fin, ce que ses tubes contiennent
// est pris sans attendre ceux qui en gardent le bout (un petit-enfant). Avec un délai : le
// programme est arrêté une fois le délai passé. Un programme lancé n'hérite que de ses trois
// flux standard.
// L'échec est le texte du système (programme introuvable, tubes impossibles...).
// Sur POSIX, un programme tué par un signal rend 128 + le numéro du signal.
struct ExecutionProgramme {
    std::optional<SortieProgramme> termine;  // vide quand le délai est dépassé
};
Resultat<ExecutionProgramme> executer_programme(
    const Commande& commande, std::optional<std::chrono::milliseconds> delai = std::nullopt);

// Programme lancé sans attendre, flux standard sur le périphérique nul.
class Processus {
  public:
    Processus(Processus&&) noexcept;
    Processus& operator=(Processus&&) noexcept;
    ~Processus();  // libère les poignées sans arrêter le programme

    Resultat<bool> est_termine();  // sans attendre
    Succes terminer();             // sans effet sur un programme déjà fini
    Resultat<std::int64_t> attendre();

    struct Etat;

  private:
    explicit Processus(std::unique_ptr<Etat> e);
    std::unique_ptr<Etat> etat_;
    friend Resultat<Processus> demarrer_programme(const Commande&);
};
Resultat<Processus> demarrer_programme(const Commande& commande);

// Le dossier système de Windows (GetSystemDirectoryW) ; « / » sur POSIX.
Resultat<ChaineSysteme> dossier_systeme();
// powershell.exe par son chemin complet dans le dossier système (Windows) ; sur POSIX,
// le nom, cherché dans PATH au lancement.
Resultat<ChaineSysteme> chemin_powershell();

// -NonInteractive d'ordinaire ; -STA à la place pour un dialogue de Windows Forms, qui exige
// un appartement à fil unique.
enum class ModePowershell { non_interactif, dialogue };

struct ScriptPowershell {
    std::string_view texte;
    std::vector<std::pair<std::string, ChaineSysteme>> environnement;  // ajoutées
    std::uint32_t drapeaux = 0;
    ModePowershell mode = ModePowershell::non_interactif;
    std::optional<ChaineSysteme> programme;  // powershell.exe du système quand vide
};

// « -NoProfile -NonInteractive -Command SCRIPT » (ou -STA) ; PSModulePath réduit aux modules
// du système, et le dossier système pour dossier de travail.
Resultat<Commande> commande_powershell(const ScriptPowershell& script);
// Dossier système + WindowsPowerShell\v1.0\Modules, avec le séparateur du système.
Resultat<ChaineSysteme> modules_powershell_systeme();
// Chemin complet de l'exécutable en cours.
Resultat<ChaineSysteme> chemin_executable();

// Variables d'environnement du processus, que les programmes lancés héritent.
std::optional<ChaineSysteme> variable_environnement(std::string_view nom);
// Sans valeur : la variable est retirée. Pas sûr pendant qu'un autre fil lance un programme :
// réservé à la mise en place (tests, faux programmes).
void definir_variable_environnement(std::string_view nom,
                                    const std::optional<ChaineSysteme>& valeur);

// ---------------------------------------------------------------- Chemins

// Jointure avec le séparateur du système.
ChaineSysteme joindre_chemin(const ChaineSysteme& dossier, std::string_view nom);
// Le dossier parent, s'il y en a un.
std::optional<ChaineSysteme> dossier_parent(const ChaineSysteme& chemin);
// Fichier ordinaire existant (liens suivis) ; toute erreur compte comme non.
bool est_fichier_ordinaire(const ChaineSysteme& chemin);

// Le chemin de l'image tel que l'installateur élevé le trouvera : absolu (son dossier courant
// n'est pas celui de la fenêtre) et, sous Windows, sans lecteur réseau (invisible dans la
// session élevée). Sinon un message qui dit quoi faire.
Resultat<ChaineSysteme> chemin_pour_installateur(const ChaineSysteme& chemin);

// Windows : la forme « \\?\ » d'un chemin complet, que CreateFileW ouvre au-delà de MAX_PATH
// (260) même sans la clé LongPathsEnabled : « \\?\C:\… », « \\?\UNC\serveur\partage\… ».
// Un chemin déjà étendu, un chemin de périphérique « \\.\ » ou tout autre reste tel quel.
std::string forme_etendue(std::string_view complet);

// Un lecteur créé par subst n'existe que dans la session qui l'a créé : son chemin est rendu
// sur le vrai dossier. `cible` donne la cible DOS d'une lettre (QueryDosDeviceW, « \??\C:\vrai »
// pour subst), ou rien. Avant les lecteurs réseau : la cible peut en être un.
ChaineSysteme hors_lecteur_substitue(const ChaineSysteme& absolu,
                                     const std::function<std::optional<std::string>(char)>& cible);

// La décision sur les lecteurs réseau, séparée du système pour être essayée avec des faux.
struct LecteursReseau {
    std::function<bool(char lettre)> est_reseau;
    // La forme \\serveur\partage\… d'un chemin sur un lecteur réseau, ou le texte du système.
    std::function<Resultat<ChaineSysteme>(const ChaineSysteme&)> universel;
};
Resultat<ChaineSysteme> hors_lecteur_reseau(const ChaineSysteme& absolu,
                                            const LecteursReseau& lecteurs);

// ---------------------------------------------------------------- Volumes et disque brut

// Poignée d'un volume ouvert ; la détruire la ferme, ce qui libère son verrou.
class Volume {
  public:
    virtual ~Volume() = default;
};

// Accès aux volumes et au disque brut : le système (CreateFileW, DeviceIoControl), ou un
// faux de test qui note chaque appel.
class AccesPeripheriques {
  public:
    virtual ~AccesPeripheriques() = default;
    virtual Resultat<std::unique_ptr<Volume>> ouvrir_volume(const ChaineSysteme& chemin) = 0;
    virtual Succes verrouiller(Volume& volume) = 0;  // FSCTL_LOCK_VOLUME
    virtual Succes demonter(Volume& volume) = 0;     // FSCTL_DISMOUNT_VOLUME
    virtual Resultat<std::unique_ptr<Peripherique>> ouvrir_disque(const ChaineSysteme& chemin) = 0;
    // L'attente entre deux essais de verrou : un vrai sommeil, sauf dans les faux de test.
    virtual void patienter(std::chrono::milliseconds duree);
};

// L'accès réel du système (celui du moteur choisi, sur Linux).
AccesPeripheriques& acces_systeme();

// ---------------------------------------------------------------- Moteur du système

// Qui inventorie les disques, prend la clé, demande les droits et ouvre le sélecteur :
// PowerShell (Windows), ou le noyau Linux et les outils du bureau. CMake choisit celui du
// système ; les deux restent compilés partout.
enum class Moteur { powershell, noyau_linux };
Moteur moteur_systeme();
// Réservé à la mise en place, avant tout fil : tests et programmes d'essai du chemin PowerShell.
void choisir_moteur(Moteur moteur);

// Linux : un « volume » est un point de montage (verrouiller ne fait rien, démonter est
// umount2 sans détachement paresseux) ; le disque brut, un chemin absolu /dev/…, est ouvert
// O_RDWR | O_EXCL | O_CLOEXEC | O_DIRECT, puis lu et écrit par tampons alignés.
AccesPeripheriques& acces_noyau_linux();
// Un fichier ordinaire lu et écrit comme le disque brut de Linux (tampons alignés, O_DIRECT si
// le système de fichiers le permet) : pour les tests, jamais un vrai périphérique.
Resultat<std::unique_ptr<Peripherique>> ouvrir_fichier_aligne(const ChaineSysteme& chemin);
// Alignement des tampons et des positions du disque brut de Linux.
inline constexpr std::size_t alignement_direct = 4096;
// Le processus a déjà les droits administrateur (uid effectif 0) ; toujours faux sous Windows.
bool est_administrateur();
// Le fichier existe et peut être exécuté par ce processus.
bool est_executable(const ChaineSysteme& chemin);
// Linux : les dossiers du système où pkexec, zenity et kdialog sont cherchés (jamais PATH, dont
// une entrée vide ou relative ferait lancer un programme du dossier courant).
std::vector<ChaineSysteme> dossiers_systeme_linux();
// Le premier `dossier/nom` exécutable, dans l'ordre des dossiers ; seuls les dossiers absolus
// comptent.
std::optional<ChaineSysteme> trouver_programme(const std::vector<ChaineSysteme>& dossiers,
                                               std::string_view nom);

// ---------------------------------------------------------------- Réseau local et hasard

// Qui tient l'autre bout d'une connexion (voir `identite_pair`).
struct IdentitePair {
    std::string valeur;
    friend bool operator==(const IdentitePair&, const IdentitePair&) = default;
};

// Ce que le système dit du processus à l'autre bout d'une connexion de la boucle locale.
struct VuePair {
    // connu : `identite` dit qui c'est ; inaccessible : un processus vivant que ce compte ne
    // peut pas ouvrir (Windows : un autre compte) ; introuvable : socket fermée, processus
    // parti, ou système muet.
    enum class Etat { connu, inaccessible, introuvable };
    Etat etat = Etat::introuvable;
    IdentitePair identite;
};

// Connexion TCP en mode bloquant ; la détruire la ferme.
class Connexion {
  public:
    Connexion(Connexion&&) noexcept;
    Connexion& operator=(Connexion&&) noexcept;
    ~Connexion();

    // Délai de lecture ; sans valeur, une lecture attend sans limite.
    Succes delai_lecture(std::optional<std::chrono::milliseconds> delai);
    Succes delai_envoi(std::chrono::milliseconds delai);
    // Au plus `tampon.size()` octets ; 0 quand l'autre bout a fermé.
    Resultat<std::size_t> lire(std::span<std::uint8_t> tampon);
    // Comme `lire`, sans jamais attendre : rien quand aucun octet n'est encore arrivé.
    Resultat<std::optional<std::size_t>> lire_disponible(std::span<std::uint8_t> tampon);
    // Attend au plus `delai` qu'une lecture ne bloque plus (octets, fin ou erreur) : vrai alors.
    Resultat<bool> attendre_lisible(std::chrono::milliseconds delai);
    // Sans attendre ni consommer : l'autre bout a fermé (fin de flux en attente) ou réinitialisé
    // la connexion. Dans le doute (l'examen échoue), vrai.
    bool fermee_par_l_autre_bout();
    // Tout envoyer, sans tampon intermédiaire ; repris après une interruption du système.
    Succes envoyer(std::span<const std::uint8_t> donnees);
    Succes envoyer(std::string_view texte);

    struct Etat;  // propre à chaque système

  private:
    explicit Connexion(std::unique_ptr<Etat> e);
    std::unique_ptr<Etat> etat_;
    friend class Ecouteur;
    friend Resultat<Connexion> connecter(const AdresseSocket&, std::chrono::milliseconds);
    friend std::vector<VuePair> voir_pairs(std::span<const Connexion* const>);
};

// Écoute TCP non bloquante sur la boucle locale ; la détruire la ferme.
class Ecouteur {
  public:
    Ecouteur(Ecouteur&&) noexcept;
    Ecouteur& operator=(Ecouteur&&) noexcept;
    ~Ecouteur();

    Resultat<AdresseSocket> adresse_locale() const;
    // Sans attendre : rien quand aucune connexion n'est en attente. La connexion acceptée
    // est bloquante, quel que soit le mode de l'écoute. Une connexion partie avant d'être
    // acceptée (réinitialisée, interrompue) est passée : on prend la suivante.
    Resultat<std::optional<Connexion>> accepter();

    struct Etat;

  private:
    explicit Ecouteur(std::unique_ptr<Etat> e);
    std::unique_ptr<Etat> etat_;
    friend Resultat<Ecouteur> ecouter_boucle_locale();
};

// Liée à 127.0.0.1, port choisi par le système, puis passée en mode non bloquant.
Resultat<Ecouteur> ecouter_boucle_locale();
// Connexion avec un délai d'établissement ; bloquante ensuite.
Resultat<Connexion> connecter(const AdresseSocket& adresse, std::chrono::milliseconds delai);

// Qui tient l'autre bout d'une connexion de la boucle locale, selon le système : sous Windows,
// le chemin complet de l'exécutable du processus propriétaire (table TCP du système) ; sous
// POSIX, le propriétaire de sa socket, l'uid en décimal (Linux : NETLINK_SOCK_DIAG). Un échec
// quand le système ne le dit pas (socket déjà fermée, table sans propriétaire, processus
// inaccessible).
Resultat<IdentitePair> identite_pair(const Connexion& connexion);
// La même chose pour plusieurs connexions, d'un seul relevé du système : Linux, une requête
// NETLINK_SOCK_DIAG par socket ; Windows, une lecture de la table TCP (et une seconde pour
// confirmer les processus ouverts), quel que soit le nombre de connexions.
std::vector<VuePair> voir_pairs(std::span<const Connexion* const> connexions);
// Ce que montre l'installateur lancé par l'élévation : notre propre exécutable (Windows), root
// (POSIX).
Resultat<IdentitePair> identite_installateur();
// Ce que montre un client ouvert par ce processus même (pour les tests).
Resultat<IdentitePair> identite_processus_courant();

// Code du système pour une connexion refusée (personne n'écoute), pour les tests.
std::uint32_t code_connexion_refusee();

// Octets du générateur cryptographique du système (ProcessPrng, getrandom).
Succes tirer_hasard(std::span<std::uint8_t> octets);

// ---------------------------------------------------------------- Fenêtre

// Fichiers de polices du système pour la fenêtre ; pour chaque rôle, les candidats dans
// l'ordre de préférence (aucun ne doit forcément exister).
struct FichiersPolices {
    std::vector<ChaineSysteme> texte;
    std::vector<ChaineSysteme> gras;
    std::vector<ChaineSysteme> chasse_fixe;  // gras de préférence : la marque est en style fort
};
FichiersPolices polices_systeme();

// L'avancement montré sur le bouton de la fenêtre dans la barre des tâches.
enum class EtatBarreDesTaches { aucun, normal, erreur };
class BarreDesTaches {
  public:
    virtual ~BarreDesTaches() = default;
    // `fraction` entre 0 et 1 ; ignorée pour `aucun`.
    virtual void montrer(EtatBarreDesTaches etat, float fraction) = 0;
};
// Celle de la fenêtre du fil appelant (Windows : ITaskbarList3) ; rien ailleurs.
std::unique_ptr<BarreDesTaches> barre_des_taches();

}  // namespace velmora::plateforme
