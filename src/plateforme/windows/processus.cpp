#include <windows.h>

#include <algorithm>
#include <atomic>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/powershell.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/windows/chaines.hpp"
#include "plateforme/windows/lancement_programme.hpp"

namespace velmora::plateforme {

namespace {

using Horloge = std::chrono::steady_clock;
using windows::Poignee;

// Attente bornée par l'échéance, ou sans fin.
DWORD millisecondes_restantes(std::optional<Horloge::time_point> fin) {
    if (!fin) return INFINITE;
    const auto reste = std::chrono::ceil<std::chrono::milliseconds>(*fin - Horloge::now());
    if (reste.count() <= 0) return 0;
    return reste.count() >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(reste.count());
}

// Un tube nommé lu en asynchrone : les deux sorties se lisent ensemble sans fil de plus,
// et l'attente peut s'arrêter à l'échéance.
struct Tube {
    Poignee lecture;   // notre bout, FILE_FLAG_OVERLAPPED
    Poignee ecriture;  // le bout du programme, héritable
    Poignee evenement;
    OVERLAPPED recouvrement{};
    std::string tampon = std::string(65536, '\0');
    bool en_cours = false;
    bool fini = false;
    std::string* texte = nullptr;
};

Succes creer_tube(Tube& t) {
    static std::atomic<unsigned> compteur{0};
    const std::wstring nom = L"\\\\.\\pipe\\velmora-" + std::to_wstring(::GetCurrentProcessId()) +
                             L"-" + std::to_wstring(compteur++) + L"-" +
                             std::to_wstring(::GetTickCount64());
    // Première instance, une seule, locale : personne d'autre ne peut s'y brancher avant nous.
    t.lecture.h = ::CreateNamedPipeW(
        nom.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
        65536, 0, nullptr);
    if (!t.lecture.ok()) return echec(texte_derniere_erreur());
    SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    t.ecriture.h =
        ::CreateFileW(nom.c_str(), GENERIC_WRITE, 0, &heritable, OPEN_EXISTING, 0, nullptr);
    if (!t.ecriture.ok()) return echec(texte_derniere_erreur());
    t.evenement.h = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!t.evenement.ok()) return echec(texte_derniere_erreur());
    t.recouvrement.hEvent = t.evenement.h;
    return {};
}

// Lance une lecture ; à la fin du tube (tous les bouts d'écriture fermés), `fini`.
Succes lancer_lecture(Tube& t) {
    ::ResetEvent(t.evenement.h);
    if (::ReadFile(t.lecture.h, t.tampon.data(), static_cast<DWORD>(t.tampon.size()), nullptr,
                   &t.recouvrement) ||
        ::GetLastError() == ERROR_IO_PENDING) {
        t.en_cours = true;
        return {};
    }
    if (::GetLastError() == ERROR_BROKEN_PIPE) {
        t.fini = true;
        return {};
    }
    return echec(texte_derniere_erreur());
}

Succes recolter(Tube& t) {
    DWORD lus = 0;
    t.en_cours = false;
    if (!::GetOverlappedResult(t.lecture.h, &t.recouvrement, &lus, FALSE)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            t.fini = true;
            return {};
        }
        return echec(texte_derniere_erreur());
    }
    t.texte->append(t.tampon.data(), lus);
    return lancer_lecture(t);
}

// Annule une lecture encore en cours avant que son tampon ne disparaisse ; ce qu'elle avait
// déjà reçu est gardé.
void annuler(Tube& t) {
    if (!t.en_cours) return;
    DWORD lus = 0;
    if (!HasOverlappedIoCompleted(&t.recouvrement)) ::CancelIoEx(t.lecture.h, &t.recouvrement);
    if (::GetOverlappedResult(t.lecture.h, &t.recouvrement, &lus, TRUE)) {
        t.texte->append(t.tampon.data(), lus);
    }
    t.en_cours = false;
}

// Le programme fini : ce que le tube contient à cet instant, sans attendre la suite (un
// petit-enfant qui garde le bout d'écriture ne retient personne).
Succes prendre_reste(Tube& t) {
    annuler(t);
    DWORD dispo = 0;
    if (t.fini || !::PeekNamedPipe(t.lecture.h, nullptr, 0, nullptr, &dispo, nullptr)) return {};
    while (dispo > 0) {
        // Les octets sont là : la lecture se termine aussitôt.
        ::ResetEvent(t.evenement.h);
        const DWORD n = std::min<DWORD>(dispo, static_cast<DWORD>(t.tampon.size()));
        DWORD lus = 0;
        if (!::ReadFile(t.lecture.h, t.tampon.data(), n, nullptr, &t.recouvrement) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) return {};
            return echec(texte_derniere_erreur());
        }
        if (!::GetOverlappedResult(t.lecture.h, &t.recouvrement, &lus, TRUE)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) return {};
            return echec(texte_derniere_erreur());
        }
        if (lus == 0) return {};
        t.texte->append(t.tampon.data(), lus);
        dispo -= std::min(dispo, lus);
    }
    return {};
}

// Vide les deux tubes jusqu'à la fin du programme, puis prend leur reste : c'est la fin du
// programme qu'on attend, pas celle des tubes. Faux quand l'échéance passe avant.
Resultat<bool> suivre(HANDLE processus, Tube (&tubes)[2], std::optional<Horloge::time_point> fin) {
    for (auto& t : tubes) {
        if (auto r = lancer_lecture(t); !r) return r.echec();
    }
    for (;;) {
        // Le processus en tête : un tube toujours prêt ne cache pas sa fin.
        HANDLE attente[3] = {processus};
        Tube* quels[3] = {nullptr};
        DWORD n = 1;
        for (auto& t : tubes) {
            if (t.en_cours) {
                attente[n] = t.evenement.h;
                quels[n++] = &t;
            }
        }
        const DWORD r = ::WaitForMultipleObjects(n, attente, FALSE, millisecondes_restantes(fin));
        if (r == WAIT_TIMEOUT) return false;
        if (r >= WAIT_OBJECT_0 + n) return echec(texte_derniere_erreur());
        if (r == WAIT_OBJECT_0) {
            for (auto& t : tubes) {
                if (auto ok = prendre_reste(t); !ok) return ok.echec();
            }
            return true;
        }
        if (auto ok = recolter(*quels[r - WAIT_OBJECT_0]); !ok) return ok.echec();
    }
}

Succes arreter(HANDLE processus) {
    // Le programme est peut-être déjà fini : ce n'est pas une erreur.
    if (!::TerminateProcess(processus, 1) && ::WaitForSingleObject(processus, 0) != WAIT_OBJECT_0) {
        return echec(texte_derniere_erreur());
    }
    ::WaitForSingleObject(processus, INFINITE);
    return {};
}

Resultat<std::int64_t> code_de_sortie(HANDLE processus) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(processus, &code)) return echec(texte_derniere_erreur());
    return static_cast<std::int64_t>(code);
}

Resultat<Poignee> ouvrir_nul(DWORD acces) {
    SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Poignee p;
    p.h = ::CreateFileW(L"NUL", acces, FILE_SHARE_READ | FILE_SHARE_WRITE, &heritable,
                        OPEN_EXISTING, 0, nullptr);
    if (!p.ok()) return echec(texte_derniere_erreur());
    return p;
}

}  // namespace

Resultat<ExecutionProgramme> executer_programme(const Commande& commande,
                                                std::optional<std::chrono::milliseconds> delai) {
    std::optional<Horloge::time_point> fin;
    if (delai) fin = Horloge::now() + *delai;
    SortieProgramme resultat;
    Tube tubes[2];
    tubes[0].texte = &resultat.sortie;
    tubes[1].texte = &resultat.erreur;
    for (auto& t : tubes) {
        if (auto r = creer_tube(t); !r) return r.echec();
    }
    auto nul = ouvrir_nul(GENERIC_READ);
    if (!nul) return nul.echec();

    auto processus = windows::lancer(commande, {nul->h, tubes[0].ecriture.h, tubes[1].ecriture.h});
    if (!processus) return processus.echec();
    // Nos copies fermées : seuls le programme et ce qu'il lance tiennent les tubes.
    nul->fermer();
    for (auto& t : tubes) t.ecriture.fermer();

    auto fini = suivre(processus->h, tubes, fin);
    if (!fini || !*fini) {
        // Délai passé ou lecture impossible : le programme ne reste pas derrière nous.
        (void)arreter(processus->h);
        for (auto& t : tubes) annuler(t);
        if (!fini) return fini.echec();
        return ExecutionProgramme{};
    }
    auto code = code_de_sortie(processus->h);
    if (!code) return code.echec();
    resultat.code = *code;
    return ExecutionProgramme{std::move(resultat)};
}

struct Processus::Etat {
    Poignee processus;
};

Processus::Processus(std::unique_ptr<Etat> e) : etat_(std::move(e)) {}
Processus::Processus(Processus&&) noexcept = default;
Processus& Processus::operator=(Processus&&) noexcept = default;
Processus::~Processus() = default;

Resultat<bool> Processus::est_termine() {
    const DWORD r = ::WaitForSingleObject(etat_->processus.h, 0);
    if (r == WAIT_FAILED) return echec(texte_derniere_erreur());
    return r == WAIT_OBJECT_0;
}

Succes Processus::terminer() {
    // Comme kill sur POSIX : l'arrêt est lancé, attendre() le recueille. La fenêtre qui annule
    // ne reste pas bloquée sur la fin de PowerShell.
    const HANDLE h = etat_->processus.h;
    if (!::TerminateProcess(h, 1) && ::WaitForSingleObject(h, 0) != WAIT_OBJECT_0) {
        return echec(texte_derniere_erreur());
    }
    return {};
}

Resultat<std::int64_t> Processus::attendre() {
    if (::WaitForSingleObject(etat_->processus.h, INFINITE) == WAIT_FAILED) {
        return echec(texte_derniere_erreur());
    }
    return code_de_sortie(etat_->processus.h);
}

Resultat<Processus> demarrer_programme(const Commande& commande) {
    auto entree = ouvrir_nul(GENERIC_READ);
    if (!entree) return entree.echec();
    auto sortie = ouvrir_nul(GENERIC_WRITE);
    if (!sortie) return sortie.echec();
    auto erreur = ouvrir_nul(GENERIC_WRITE);
    if (!erreur) return erreur.echec();
    auto processus = windows::lancer(commande, {entree->h, sortie->h, erreur->h});
    if (!processus) return processus.echec();
    auto etat = std::make_unique<Processus::Etat>();
    etat->processus = std::move(*processus);
    return Processus(std::move(etat));
}

Resultat<ChaineSysteme> dossier_systeme() {
    wchar_t dossier[MAX_PATH + 1];
    const UINT n = ::GetSystemDirectoryW(dossier, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return echec(texte_derniere_erreur());
    return ChaineSysteme{windows::vers_wtf8(std::wstring_view(dossier, n))};
}

Resultat<ChaineSysteme> chemin_powershell() {
    auto dossier = dossier_systeme();
    if (!dossier) return dossier.echec();
    // Jamais la recherche habituelle : elle regarde d'abord le dossier de l'exécutable, où
    // un powershell.exe déposé tournerait avec nos droits.
    return ChaineSysteme{dossier->octets + "\\WindowsPowerShell\\v1.0\\powershell.exe"};
}

Resultat<ChaineSysteme> chemin_executable() {
    std::wstring tampon(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
        if (n == 0) return echec(texte_derniere_erreur());
        if (n < tampon.size()) {
            tampon.resize(n);
            return ChaineSysteme{windows::vers_wtf8(tampon)};
        }
        if (tampon.size() >= 32768) return echec(texte_erreur_systeme(ERROR_INSUFFICIENT_BUFFER));
        tampon.resize(tampon.size() * 2);
    }
}

std::optional<ChaineSysteme> variable_environnement(std::string_view nom) {
    const std::wstring n = windows::vers_utf16(nom);
    std::wstring valeur(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD taille =
            ::GetEnvironmentVariableW(n.c_str(), valeur.data(), static_cast<DWORD>(valeur.size()));
        if (taille == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return ChaineSysteme{};
        }
        if (taille < valeur.size()) {
            valeur.resize(taille);
            return ChaineSysteme{windows::vers_wtf8(valeur)};
        }
        valeur.resize(taille);
    }
}

void definir_variable_environnement(std::string_view nom,
                                    const std::optional<ChaineSysteme>& valeur) {
    const std::wstring n = windows::vers_utf16(nom);
    if (valeur) {
        ::SetEnvironmentVariableW(n.c_str(), windows::vers_utf16(valeur->octets).c_str());
    } else {
        ::SetEnvironmentVariableW(n.c_str(), nullptr);
    }
}

}  // namespace velmora::plateforme
