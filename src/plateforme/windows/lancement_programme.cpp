#include "plateforme/windows/lancement_programme.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "plateforme/erreurs.hpp"
#include "plateforme/essais.hpp"
#include "plateforme/processus.hpp"
#include "plateforme/windows/chaines.hpp"

namespace velmora::plateforme::windows {

namespace {

bool contient_nul(std::wstring_view s) {
    return s.find(L'\0') != std::wstring_view::npos;
}

// Le nom d'une entrée « NOM=valeur » ; les entrées cachées « =C:=C:\... » gardent leur « = ».
std::wstring_view nom_entree(std::wstring_view entree) {
    const auto egal = entree.find(L'=', 1);
    return entree.substr(0, egal == std::wstring_view::npos ? entree.size() : egal);
}

bool memes_noms(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool avant(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
}

// L'environnement hérité où les variables ajoutées remplacent celles de même nom (la casse
// des noms ne compte pas sous Windows), sans les variables retirées, trié comme le système
// l'attend.
Resultat<std::wstring> bloc_environnement(const Commande& commande) {
    std::vector<std::wstring> ajoutees;
    for (const auto& [nom, valeur] : commande.environnement) {
        std::wstring n = vers_utf16(nom), v = vers_utf16(valeur.octets);
        if (n.empty() || n.find(L'=') != std::wstring::npos || contient_nul(n) || contient_nul(v)) {
            return echec("Une variable d’environnement du programme est invalide.");
        }
        ajoutees.push_back(n + L"=" + v);
    }
    std::vector<std::wstring> entrees;
    wchar_t* herite = ::GetEnvironmentStringsW();
    for (const wchar_t* p = herite; p != nullptr && *p != L'\0';) {
        const std::wstring_view entree(p);
        p += entree.size() + 1;
        const bool remplacee = std::any_of(ajoutees.begin(), ajoutees.end(), [&](const auto& a) {
            return memes_noms(nom_entree(a), nom_entree(entree));
        });
        const bool retiree = variable_retiree(vers_wtf8(nom_entree(entree)), commande.retirees);
        if (!remplacee && !retiree) entrees.emplace_back(entree);
    }
    if (herite != nullptr) ::FreeEnvironmentStringsW(herite);
    entrees.insert(entrees.end(), ajoutees.begin(), ajoutees.end());
    std::stable_sort(entrees.begin(), entrees.end(), [](const auto& a, const auto& b) {
        return avant(nom_entree(a), nom_entree(b));
    });
    std::wstring bloc;
    for (const auto& e : entrees) {
        bloc += e;
        bloc.push_back(L'\0');
    }
    bloc.push_back(L'\0');
    return bloc;
}

Resultat<std::wstring> ligne_de_commande(const std::wstring& programme, const Commande& commande) {
    if (programme.find(L'"') != std::wstring::npos) {
        return echec("Le chemin du programme est invalide.");
    }
    // Le premier mot se lit jusqu'au guillemet suivant, sans échappement.
    std::wstring ligne = L"\"" + programme + L"\"";
    for (const auto& a : commande.arguments) {
        const std::wstring large = vers_utf16(a.octets);
        if (contient_nul(large))
            return echec("Un argument du programme contient un caractère nul.");
        ligne.push_back(L' ');
        ajouter_argument(ligne, large);
    }
    return ligne;
}

struct ListeAttributs {
    std::unique_ptr<char[]> memoire;
    LPPROC_THREAD_ATTRIBUTE_LIST liste = nullptr;
    ~ListeAttributs() {
        if (liste != nullptr) ::DeleteProcThreadAttributeList(liste);
    }
};

// Seules ces poignées passent au programme, même si un autre fil en rend d'autres héritables.
Succes restreindre_heritage(ListeAttributs& a, std::array<HANDLE, 3>& flux) {
    SIZE_T taille = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &taille);
    a.memoire = std::make_unique<char[]>(taille);
    auto liste = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(a.memoire.get());
    if (!::InitializeProcThreadAttributeList(liste, 1, 0, &taille)) {
        return echec(texte_derniere_erreur());
    }
    a.liste = liste;
    if (!::UpdateProcThreadAttribute(liste, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, flux.data(),
                                     sizeof(HANDLE) * flux.size(), nullptr, nullptr)) {
        return echec(texte_derniere_erreur());
    }
    return {};
}

}  // namespace

void ajouter_argument(std::wstring& ligne, std::wstring_view argument) {
    // Règles de CommandLineToArgvW : des barres obliques inverses ne comptent double que
    // devant un guillemet, celui de fin compris.
    ligne.push_back(L'"');
    std::size_t barres = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++barres;
            continue;
        }
        ligne.append(c == L'"' ? barres * 2 + 1 : barres, L'\\');
        barres = 0;
        ligne.push_back(c);
    }
    ligne.append(barres * 2, L'\\');
    ligne.push_back(L'"');
}

Resultat<Poignee> lancer(const Commande& commande, std::array<HANDLE, 3> flux) {
    noter_lancement(commande);
    const std::wstring programme = vers_utf16(commande.programme.octets);
    if (programme.empty() || contient_nul(programme)) {
        return echec("Le chemin du programme est invalide.");
    }
    auto ligne = ligne_de_commande(programme, commande);
    if (!ligne) return ligne.echec();
    DWORD drapeaux = commande.drapeaux | EXTENDED_STARTUPINFO_PRESENT;
    std::wstring bloc;
    if (!commande.environnement.empty() || !commande.retirees.empty()) {
        auto b = bloc_environnement(commande);
        if (!b) return b.echec();
        bloc = std::move(*b);
        drapeaux |= CREATE_UNICODE_ENVIRONMENT;
    }
    std::wstring dossier;
    if (commande.dossier) {
        dossier = vers_utf16(commande.dossier->octets);
        if (dossier.empty() || contient_nul(dossier)) {
            return echec("Le dossier de travail du programme est invalide.");
        }
    }
    ListeAttributs attributs;
    if (auto r = restreindre_heritage(attributs, flux); !r) return r.echec();

    STARTUPINFOEXW demarrage{};
    demarrage.StartupInfo.cb = sizeof(demarrage);
    demarrage.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    demarrage.StartupInfo.hStdInput = flux[0];
    demarrage.StartupInfo.hStdOutput = flux[1];
    demarrage.StartupInfo.hStdError = flux[2];
    demarrage.lpAttributeList = attributs.liste;
    PROCESS_INFORMATION info{};
    // Le chemin complet en premier paramètre : aucune recherche du programme par Windows.
    if (!::CreateProcessW(programme.c_str(), ligne->data(), nullptr, nullptr, TRUE, drapeaux,
                          bloc.empty() ? nullptr : bloc.data(),
                          dossier.empty() ? nullptr : dossier.c_str(), &demarrage.StartupInfo,
                          &info)) {
        return echec(texte_derniere_erreur());
    }
    ::CloseHandle(info.hThread);
    Poignee p;
    p.h = info.hProcess;
    return p;
}

}  // namespace velmora::plateforme::windows
