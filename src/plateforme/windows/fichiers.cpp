#include <windows.h>
#include <winioctl.h>

#include <array>

#include "plateforme/chemins.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/hasard.hpp"
#include "plateforme/windows/chaines.hpp"

namespace velmora::plateforme {

struct Fichier::Poignee {
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD derniere_erreur = NO_ERROR;  // celle de la dernière opération en échec
    ~Poignee() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

namespace {
// Le code est pris avant que le texte ne soit cherché : FormatMessageW peut le changer.
Echec noter_echec(Fichier::Poignee& p) {
    p.derniere_erreur = ::GetLastError();
    return echec_systeme(p.derniere_erreur);
}
}  // namespace

Fichier::Fichier(std::unique_ptr<Poignee> p) : poignee_(std::move(p)) {}
Fichier::Fichier(Fichier&&) noexcept = default;
Fichier& Fichier::operator=(Fichier&&) noexcept = default;
Fichier::~Fichier() = default;

Succes Fichier::positionner(std::uint64_t position) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(position);
    if (!::SetFilePointerEx(poignee_->h, distance, nullptr, FILE_BEGIN)) {
        return noter_echec(*poignee_);
    }
    return {};
}

Resultat<std::size_t> Fichier::lire(std::span<std::uint8_t> tampon) {
    DWORD lus = 0;
    const DWORD n = static_cast<DWORD>(tampon.size() > (1u << 30) ? (1u << 30) : tampon.size());
    if (!::ReadFile(poignee_->h, tampon.data(), n, &lus, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
        return noter_echec(*poignee_);
    }
    return static_cast<std::size_t>(lus);
}

Resultat<std::size_t> Fichier::ecrire(std::span<const std::uint8_t> donnees) {
    DWORD ecrits = 0;
    const DWORD n = static_cast<DWORD>(donnees.size() > (1u << 30) ? (1u << 30) : donnees.size());
    if (!::WriteFile(poignee_->h, donnees.data(), n, &ecrits, nullptr)) {
        // Un support plein (ERROR_DISK_FULL) est une erreur du système, avec son texte ;
        // "failed to write whole buffer" reste pour une écriture acceptée pour 0 octet.
        return noter_echec(*poignee_);
    }
    return static_cast<std::size_t>(ecrits);
}

// Pas de lecture directe ici : elle demanderait de rouvrir le disque (FILE_FLAG_NO_BUFFERING).
bool Fichier::lecture_directe(bool) {
    return false;
}

Succes Fichier::vider() {
    if (!::FlushFileBuffers(poignee_->h)) return noter_echec(*poignee_);
    return {};
}

// Une clé arrachée laisse sa poignée ouverte : les opérations suivantes échouent avec l'un de
// ces codes.
bool Fichier::support_disparu() {
    return code_support_disparu(poignee_->derniere_erreur);
}

Succes Fichier::actualiser_partitions() {
    DWORD octets = 0;
    if (!::DeviceIoControl(poignee_->h, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0,
                           &octets, nullptr)) {
        return echec(texte_derniere_erreur());
    }
    return {};
}

Resultat<Metadonnees> Fichier::metadonnees() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(poignee_->h, &info)) return echec(texte_derniere_erreur());
    bool ordinaire = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (ordinaire && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO etiquette{};
        if (!::GetFileInformationByHandleEx(poignee_->h, FileAttributeTagInfo, &etiquette,
                                            sizeof etiquette)) {
            return echec(texte_derniere_erreur());
        }
        ordinaire = !etiquette_analyse_refusee(etiquette.ReparseTag);
    }
    const std::uint64_t taille =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return Metadonnees{ordinaire, taille};
}

namespace {
Resultat<std::unique_ptr<Fichier::Poignee>> ouvrir(const std::wstring& chemin, DWORD acces,
                                                   DWORD partage, DWORD disposition,
                                                   DWORD attributs) {
    HANDLE h =
        ::CreateFileW(chemin.c_str(), acces, partage, nullptr, disposition, attributs, nullptr);
    if (h == INVALID_HANDLE_VALUE) return echec_derniere_erreur();
    auto p = std::make_unique<Fichier::Poignee>();
    p->h = h;
    return p;
}
}  // namespace

Resultat<Fichier> ouvrir_lecture_partagee(const ChaineSysteme& chemin) {
    auto p = ouvrir(windows::vers_utf16(chemin.octets), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL);
    if (!p) return p.echec();
    return Fichier(std::move(*p));
}

namespace {

// Au-delà de MAX_PATH, sans la clé LongPathsEnabled, seul un chemin « \\?\ » s'ouvre ; en deçà le
// chemin reste tel qu'écrit (les points et blancs finaux gardent leur sens habituel).
std::wstring pour_ouvrir(const std::string& chemin) {
    const std::wstring large = windows::vers_utf16(chemin);
    std::wstring complet(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(large.c_str(), static_cast<DWORD>(complet.size()),
                                           complet.data(), nullptr);
        if (n == 0) return large;
        if (n < complet.size()) {
            complet.resize(n);
            break;
        }
        complet.resize(n);
    }
    if (complet.size() < MAX_PATH) return large;
    return windows::vers_utf16(forme_etendue(windows::vers_wtf8(complet)));
}

// Un fichier sur disque, pas un tube, une console ou un port (GetFileType), ni un dossier.
Resultat<bool> est_sur_disque(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    ::SetLastError(NO_ERROR);
    const DWORD type = ::GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return echec(texte_derniere_erreur());
    }
    if (type != FILE_TYPE_DISK) return false;
    if (!::GetFileInformationByHandle(h, &info)) return echec(texte_derniere_erreur());
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Resultat<DWORD> etiquette(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO t{};
    if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &t, sizeof t)) {
        return echec(texte_derniere_erreur());
    }
    return t.ReparseTag;
}

bool meme_fichier(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

Resultat<std::optional<Fichier>> ouvrir_fichier_utilisateur(const ChaineSysteme& chemin) {
    constexpr DWORD partage = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::wstring large = pour_ouvrir(chemin.octets);
    // Le point d'analyse lui-même, jamais sa cible : un lien ne mène nulle part d'autre.
    auto p = ouvrir(large, GENERIC_READ, partage, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!p) return p.echec();
    BY_HANDLE_FILE_INFORMATION vu{};
    auto disque = est_sur_disque((*p)->h, vu);
    if (!disque) return disque.echec();
    if (!*disque) return std::optional<Fichier>{};
    if ((vu.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return std::optional<Fichier>(Fichier(std::move(*p)));
    }
    auto e = etiquette((*p)->h);
    if (!e) return e.echec();
    if (etiquette_analyse_refusee(*e)) return std::optional<Fichier>{};
    // Fichier en nuage, dédupliqué… : son contenu n'est lu qu'à travers son filtre, rouvert
    // sans le drapeau ; c'est encore le même fichier.
    auto contenu = ouvrir(large, GENERIC_READ, partage, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!contenu) return contenu.echec();
    BY_HANDLE_FILE_INFORMATION ouvert{};
    disque = est_sur_disque((*contenu)->h, ouvert);
    if (!disque) return disque.echec();
    if (!*disque || !meme_fichier(vu, ouvert)) return std::optional<Fichier>{};
    return std::optional<Fichier>(Fichier(std::move(*contenu)));
}

Resultat<Fichier> ouvrir_lecture_ecriture(const ChaineSysteme& chemin) {
    auto p = ouvrir(windows::vers_utf16(chemin.octets), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    if (!p) return p.echec();
    return Fichier(std::move(*p));
}

Resultat<Fichier> creer_copie_privee() {
    wchar_t dossier[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, dossier);
    if (n == 0 || n > MAX_PATH + 1) return echec(texte_derniere_erreur());
    for (int essai = 0;; ++essai) {
        // Un nom tiré du générateur du système : impossible à deviner pour un autre processus.
        std::array<std::uint8_t, 16> hasard{};
        if (auto r = tirer_hasard(hasard); !r) return r.echec();
        std::wstring nom;
        for (const auto o : hasard) {
            nom += L"0123456789abcdef"[o >> 4];
            nom += L"0123456789abcdef"[o & 0xF];
        }
        const std::wstring chemin = std::wstring(dossier) + L"velmora-" + nom + L".tmp";
        // Partagé avec personne, supprimé par le système à la fermeture, même après un plantage.
        auto p = ouvrir(chemin, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
        if (p) return Fichier(std::move(*p));
        if (::GetLastError() != ERROR_FILE_EXISTS || essai >= 100) return p.echec();
    }
}

}  // namespace velmora::plateforme
