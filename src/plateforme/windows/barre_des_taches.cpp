#include <shobjidl.h>
#include <windows.h>

#include <algorithm>

#include "plateforme/bureau.hpp"

namespace velmora::plateforme {

namespace {

BOOL CALLBACK sur_fenetre(HWND h, LPARAM lp) {
    if (!::IsWindowVisible(h) || ::GetWindow(h, GW_OWNER) != nullptr) return TRUE;
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
}

// La fenêtre principale : la fenêtre visible de premier niveau du fil de la fenêtre.
HWND fenetre_du_fil() {
    HWND trouvee = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), sur_fenetre, reinterpret_cast<LPARAM>(&trouvee));
    return trouvee;
}

class BarreWindows final : public BarreDesTaches {
  public:
    ~BarreWindows() override {
        if (liste_) liste_->Release();
        if (com_) ::CoUninitialize();
    }

    void montrer(EtatBarreDesTaches etat, float fraction) override {
        // Créée au premier usage, bien après l'apparition du bouton de la fenêtre.
        if (!liste_ && !essaye_) creer();
        if (!liste_) return;
        const HWND h = fenetre_du_fil();
        if (!h) return;
        constexpr ULONGLONG total = 1000;
        switch (etat) {
            case EtatBarreDesTaches::aucun:
                liste_->SetProgressState(h, TBPF_NOPROGRESS);
                return;
            case EtatBarreDesTaches::normal:
                liste_->SetProgressState(h, TBPF_NORMAL);
                break;
            case EtatBarreDesTaches::erreur:
                liste_->SetProgressState(h, TBPF_ERROR);
                break;
        }
        const float f = std::clamp(fraction, 0.0f, 1.0f);
        liste_->SetProgressValue(h, static_cast<ULONGLONG>(f * total + 0.5f), total);
    }

  private:
    void creer() {
        essaye_ = true;
        const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        com_ = SUCCEEDED(init);  // S_FALSE compris : à équilibrer aussi
        ITaskbarList3* l = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskbarList3, reinterpret_cast<void**>(&l))))
            return;
        if (FAILED(l->HrInit())) {
            l->Release();
            return;
        }
        liste_ = l;
    }

    ITaskbarList3* liste_ = nullptr;
    bool essaye_ = false;
    bool com_ = false;
};

}  // namespace

std::unique_ptr<BarreDesTaches> barre_des_taches() {
    return std::make_unique<BarreWindows>();
}

}  // namespace velmora::plateforme
