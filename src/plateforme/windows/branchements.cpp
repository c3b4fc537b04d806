#include <windows.h>
// Après windows.h, qu'ils supposent inclus.
#include <cfgmgr32.h>
#include <dbt.h>
#include <initguid.h>
#include <setupapi.h>
#include <winioctl.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "plateforme/branchements.hpp"
#include "plateforme/erreurs.hpp"
#include "plateforme/windows/chaines.hpp"
#include "plateforme/windows/cng.hpp"

namespace velmora::plateforme {

namespace {

constexpr wchar_t classe_fenetre[] = L"VelmoraSurveillanceDisques";

// Une fenêtre de messages seule (HWND_MESSAGE), sur son propre fil : la fenêtre de GLFW garde
// sa procédure, et RegisterDeviceNotificationW écrit directement à celle-ci.
class SurveillanceWindows final : public SurveillanceDisques {
  public:
    explicit SurveillanceWindows(std::function<void()> signaler) : signaler_(std::move(signaler)) {
        fil_ = std::thread([this] { tourner(); });
        std::unique_lock g(verrou_);
        pret_.wait(g, [this] { return demarree_; });
    }
    ~SurveillanceWindows() override {
        if (fenetre_) ::PostMessageW(fenetre_, WM_CLOSE, 0, 0);
        fil_.join();
    }
    bool active() const { return fenetre_ != nullptr; }

  private:
    static LRESULT CALLBACK procedure(HWND h, UINT message, WPARAM w, LPARAM l) {
        auto* moi = reinterpret_cast<SurveillanceWindows*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
        if (message == WM_DEVICECHANGE && moi &&
            (w == DBT_DEVICEARRIVAL || w == DBT_DEVICEREMOVECOMPLETE)) {
            moi->signaler_();
            return TRUE;
        }
        if (message == WM_CLOSE) {
            ::DestroyWindow(h);
            return 0;
        }
        if (message == WM_DESTROY) {
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(h, message, w, l);
    }

    void tourner() {
        HWND h = creer();
        HDEVNOTIFY inscription = nullptr;
        if (h) {
            DEV_BROADCAST_DEVICEINTERFACE_W filtre{};
            filtre.dbcc_size = sizeof(filtre);
            filtre.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filtre.dbcc_classguid = GUID_DEVINTERFACE_DISK;
            inscription = ::RegisterDeviceNotificationW(h, &filtre, DEVICE_NOTIFY_WINDOW_HANDLE);
            if (!inscription) {
                ::DestroyWindow(h);
                h = nullptr;
            }
        }
        {
            std::lock_guard g(verrou_);
            fenetre_ = h;
            demarree_ = true;
        }
        pret_.notify_all();
        if (!h) return;
        MSG m;
        while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        ::UnregisterDeviceNotification(inscription);
    }

    HWND creer() {
        WNDCLASSEXW classe{};
        classe.cbSize = sizeof(classe);
        classe.lpfnWndProc = procedure;
        classe.hInstance = ::GetModuleHandleW(nullptr);
        classe.lpszClassName = classe_fenetre;
        // Déjà inscrite par une surveillance précédente : sans importance.
        ::RegisterClassExW(&classe);
        HWND h = ::CreateWindowExW(0, classe_fenetre, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   classe.hInstance, nullptr);
        if (h) ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return h;
    }

    std::function<void()> signaler_;
    std::mutex verrou_;
    std::condition_variable pret_;
    bool demarree_ = false;
    HWND fenetre_ = nullptr;
    std::thread fil_;
};

Echec echec_ejection(const std::string& raison) {
    return echec("La clé n’a pas pu être éjectée (" + raison +
                 "). Ferme ce qui l’utilise, puis "
                 "réessaie.");
}

// SetupAPI et cfgmgr32 pris à l'exécution, du dossier système : cfgmgr32 n'est pas une
// KnownDLL, et la table d'importation n'en nomme aucune qu'une copie posée à côté remplacerait.
struct Configuration {
    decltype(&::SetupDiGetClassDevsW) classes = nullptr;
    decltype(&::SetupDiOpenDeviceInterfaceW) ouvrir_interface = nullptr;
    decltype(&::SetupDiGetDeviceInterfaceDetailW) detail = nullptr;
    decltype(&::SetupDiDestroyDeviceInfoList) detruire = nullptr;
    decltype(&::CM_Get_Parent) parent = nullptr;
    decltype(&::CM_Request_Device_EjectW) ejecter = nullptr;
};

const Configuration* configuration() {
    static const Configuration* const chargee = []() -> const Configuration* {
        using windows::fonction_systeme;
        static Configuration c;
        const wchar_t* setupapi = L"setupapi.dll";
        const wchar_t* cfgmgr32 = L"cfgmgr32.dll";
        c.classes = fonction_systeme<decltype(c.classes)>(setupapi, "SetupDiGetClassDevsW");
        c.ouvrir_interface =
            fonction_systeme<decltype(c.ouvrir_interface)>(setupapi, "SetupDiOpenDeviceInterfaceW");
        c.detail =
            fonction_systeme<decltype(c.detail)>(setupapi, "SetupDiGetDeviceInterfaceDetailW");
        c.detruire =
            fonction_systeme<decltype(c.detruire)>(setupapi, "SetupDiDestroyDeviceInfoList");
        c.parent = fonction_systeme<decltype(c.parent)>(cfgmgr32, "CM_Get_Parent");
        c.ejecter = fonction_systeme<decltype(c.ejecter)>(cfgmgr32, "CM_Request_Device_EjectW");
        const bool complet =
            c.classes && c.ouvrir_interface && c.detail && c.detruire && c.parent && c.ejecter;
        return complet ? &c : nullptr;
    }();
    return chargee;
}

// Le nœud du disque de cette interface, par SetupAPI : le chemin suffit, sans ouvrir le disque.
Resultat<DEVINST> noeud_du_disque(const Configuration& f, const std::wstring& chemin) {
    HDEVINFO ensemble =
        f.classes(&GUID_DEVINTERFACE_DISK, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (ensemble == INVALID_HANDLE_VALUE) return echec_ejection(texte_derniere_erreur());
    SP_DEVICE_INTERFACE_DATA interface {};
    interface.cbSize = sizeof(interface);
    SP_DEVINFO_DATA appareil{};
    appareil.cbSize = sizeof(appareil);
    const bool trouve = f.ouvrir_interface(ensemble, chemin.c_str(), 0, &interface) &&
                        (f.detail(ensemble, &interface, nullptr, 0, nullptr, &appareil) ||
                         ::GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    const std::string raison = trouve ? std::string() : texte_derniere_erreur();
    f.detruire(ensemble);
    if (!trouve) return echec_ejection(raison);
    return appareil.DevInst;
}

}  // namespace

std::unique_ptr<SurveillanceDisques> surveiller_disques(std::function<void()> signaler) {
    try {
        auto s = std::make_unique<SurveillanceWindows>(std::move(signaler));
        if (s->active()) return s;
    } catch (const std::system_error&) {
    }
    return nullptr;
}

Succes ejecter_interface_disque(std::string_view chemin_interface) {
    const Configuration* f = configuration();
    if (!f) return echec_ejection("SetupAPI indisponible");
    auto disque = noeud_du_disque(*f, windows::vers_utf16(chemin_interface));
    if (!disque) return disque.echec();
    // Le disque d'une clé est l'enfant de son périphérique USB : c'est lui qu'on retire.
    DEVINST parent = 0;
    const DEVINST cible = f->parent(&parent, *disque, 0) == CR_SUCCESS ? parent : *disque;
    PNP_VETO_TYPE veto = PNP_VetoTypeUnknown;
    wchar_t nom[MAX_PATH] = {};
    const CONFIGRET r = f->ejecter(cible, &veto, nom, MAX_PATH, 0);
    if (r == CR_SUCCESS && veto == PNP_VetoTypeUnknown) return {};
    if (veto != PNP_VetoTypeUnknown)
        return echec_ejection(
            raison_refus_ejection(static_cast<std::uint32_t>(veto), windows::vers_wtf8(nom)));
    return echec_ejection("code " + std::to_string(r));
}

}  // namespace velmora::plateforme
