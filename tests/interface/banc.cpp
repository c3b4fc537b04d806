#include "banc.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace velmora::interface::essai {

void Reveils::noter() {
    std::lock_guard g(m_);
    ++nombre_;
    cv_.notify_all();
}

bool Reveils::attendre(int n, std::chrono::seconds limite) {
    std::unique_lock g(m_);
    return cv_.wait_for(g, limite, [&] { return nombre_ >= n; });
}

Taches Faux::taches() {
    Taches t;
    t.inventaire = [g = inventaire] { return g->attendre(); };
    t.selecteur = [g = selecteur] { return g->attendre(); };
    t.installation = [v = verrou, s = signal, slot = installation](
                         ChaineSysteme chemin, disques::Disque d, std::string confirmation,
                         Emetteur<installateur::Evenement> e, PartAnnulation a) {
        std::lock_guard g(*v);
        *slot = Installation{std::move(chemin), std::move(d), std::move(confirmation), std::move(e),
                             std::move(a)};
        s->notify_all();
    };
    return t;
}

std::shared_ptr<Reveil> Faux::reveil() {
    return std::make_shared<Reveil>([r = reveils] { r->noter(); });
}

Installation Faux::prendre_installation() {
    std::unique_lock g(*verrou);
    if (!signal->wait_for(g, std::chrono::seconds(10), [&] { return installation->has_value(); }))
        throw std::runtime_error("installation jamais lancée");
    Installation i = std::move(**installation);
    installation->reset();
    return i;
}

void Faux::fermer() {
    inventaire->fermer();
    selecteur->fermer();
}

disques::Disque disque(std::string identifiant, std::string modele, std::uint64_t octets,
                       std::uint32_t secteur) {
    disques::Disque d;
    d.empreinte = "USBSTOR#" + identifiant + ":" + modele;
    d.identifiant = std::move(identifiant);
    d.modele = std::move(modele);
    d.octets = octets;
    d.secteur = secteur;
    return d;
}

Banc::Banc() : contexte_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(700, 610);
    io.DeltaTime = 1.0f / 60.0f;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int l = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &l, &h);
    appliquer_theme(ImGui::GetStyle());
}

Banc::~Banc() {
    ImGui::DestroyContext(contexte_);
}

Cadre Banc::image(Application& app, Cadre cadre) {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    Enregistreur enregistreur;
    app.dessin.enregistreur = &enregistreur;
    app.mettre_a_jour(cadre);
    app.dessin.enregistreur = nullptr;
    ImGui::Render();
    dernier_ = std::move(enregistreur);
    return cadre;
}

bool Banc::jusqua(Application& app, const std::function<bool()>& condition) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limite) {
        image(app);
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

const Element& Banc::element(std::string_view libelle) const {
    const Element* e = dernier_.trouver(libelle);
    if (!e) throw std::runtime_error("élément absent : " + std::string(libelle));
    return *e;
}

void Banc::cliquer(Application& app, std::string_view libelle) {
    cliquer_en(app, element(libelle));
}

void Banc::cliquer_champ(Application& app, std::string_view libelle) {
    for (const auto& e : dernier_.elements) {
        if (e.genre == Genre::champ && e.libelle == libelle) {
            cliquer_en(app, e);
            return;
        }
    }
    throw std::runtime_error("champ absent : " + std::string(libelle));
}

void Banc::cliquer_en(Application& app, Element e) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2);
    image(app);
    io.MouseDown[0] = true;
    image(app);
    io.MouseDown[0] = false;
    image(app);
}

void Banc::taper(Application& app, std::string_view texte) {
    ImGui::GetIO().AddInputCharactersUTF8(std::string(texte).c_str());
    image(app);
}

void Banc::touche(Application& app, ImGuiKey touche) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[io.KeyMap[touche]] = true;
    image(app);
    io.KeysDown[io.KeyMap[touche]] = false;
    image(app);
}

}  // namespace velmora::interface::essai
