#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "disques/linux/noyau.hpp"

namespace velmora::disques {

namespace fs = std::filesystem;

namespace {

// Les points où le système en marche vit : une clé qui en porte un n'est pas à nous.
const std::set<std::string> points_systeme = {"/", "/boot", "/boot/efi", "/usr", "/var"};

std::string rogner(std::string s) {
    const auto debut = s.find_first_not_of(" \t\r\n");
    if (debut == std::string::npos) return {};
    const auto fin = s.find_last_not_of(" \t\r\n");
    return s.substr(debut, fin - debut + 1);
}

// Un attribut de sysfs, sans les blancs autour ; vide s'il manque.
std::string attribut(const fs::path& chemin) {
    std::ifstream f(chemin);
    if (!f) return {};
    std::stringstream contenu;
    contenu << f.rdbuf();
    return rogner(contenu.str());
}

bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Les échappements octaux du noyau (\040 pour l'espace).
std::string decoder_octal(std::string_view s) {
    const auto chiffre = [](char c) { return c >= '0' && c <= '7'; };
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && chiffre(s[i + 1]) && chiffre(s[i + 2]) &&
            chiffre(s[i + 3])) {
            r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
            continue;
        }
        r += s[i];
    }
    return r;
}

std::vector<std::string> champs(std::string_view ligne) {
    std::vector<std::string> r;
    std::istringstream flux{std::string(ligne)};
    std::string c;
    while (flux >> c) r.push_back(c);
    return r;
}

std::vector<std::string> lignes(std::string_view texte) {
    std::vector<std::string> r;
    std::istringstream flux{std::string(texte)};
    std::string l;
    while (std::getline(flux, l)) r.push_back(l);
    return r;
}

std::optional<std::string> lire_texte(const fs::path& chemin) {
    std::ifstream f(chemin);
    if (!f) return std::nullopt;
    std::stringstream contenu;
    contenu << f.rdbuf();
    return contenu.str();
}

bool type_exclu(const std::string& nom) {
    for (const char* prefixe : {"loop", "ram", "zram", "dm-", "md"}) {
        if (nom.rfind(prefixe, 0) == 0) return true;
    }
    return false;
}

// Le disque, ses partitions et, de proche en proche, ce que le noyau bâtit dessus.
struct Famille {
    std::set<std::string> numeros;
    std::set<std::string> noms;
};

void ajouter_porteurs(const fs::path& dossier, const RacinesNoyau& racines, Famille& f,
                      int profondeur) {
    if (profondeur > 8) return;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dossier / "holders", ec)) {
        const std::string nom = e.path().filename().string();
        if (!f.noms.insert(nom).second) continue;
        const fs::path porteur = racines.sys / "class" / "block" / nom;
        if (auto n = attribut(porteur / "dev"); !n.empty()) f.numeros.insert(n);
        ajouter_porteurs(porteur, racines, f, profondeur + 1);
    }
}

Famille famille(const std::string& nom, const RacinesNoyau& racines) {
    Famille f;
    const fs::path disque = racines.sys / "block" / nom;
    f.noms.insert(nom);
    if (auto n = attribut(disque / "dev"); !n.empty()) f.numeros.insert(n);
    ajouter_porteurs(disque, racines, f, 0);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(disque, ec)) {
        if (!existe(e.path() / "partition")) continue;
        f.noms.insert(e.path().filename().string());
        if (auto n = attribut(e.path() / "dev"); !n.empty()) f.numeros.insert(n);
        ajouter_porteurs(e.path(), racines, f, 0);
    }
    return f;
}

bool sous_usb(const fs::path& dossier) {
    std::error_code ec;
    const auto sous_systeme = fs::canonical(dossier / "subsystem", ec);
    return !ec && sous_systeme.filename() == "usb";
}

struct Chemin {
    std::string empreinte;  // chemin résolu, vu depuis /sys
    bool usb = false;
    std::string serie;  // celui du périphérique USB le plus proche
};

std::optional<Chemin> resoudre(const std::string& nom, const RacinesNoyau& racines) {
    std::error_code ec;
    const fs::path racine = fs::canonical(racines.sys, ec);
    if (ec) return std::nullopt;
    const fs::path appareil = fs::canonical(racines.sys / "block" / nom, ec);
    if (ec) return std::nullopt;
    const auto relatif = appareil.lexically_relative(racine);
    if (relatif.empty() || *relatif.begin() == "..") return std::nullopt;
    Chemin c;
    c.empreinte = "/sys/" + relatif.generic_string();
    bool trouve = false;
    for (fs::path p = appareil; p != racine && p.has_relative_path(); p = p.parent_path()) {
        if (!sous_usb(p)) continue;
        c.usb = true;
        // Le périphérique USB, pas l'une de ses interfaces.
        if (!trouve && existe(p / "idVendor")) {
            c.serie = attribut(p / "serial");
            trouve = true;
        }
    }
    return c;
}

std::string modele(const fs::path& disque) {
    const auto vendeur = attribut(disque / "device" / "vendor");
    const auto nom = attribut(disque / "device" / "model");
    if (vendeur.empty() && nom.empty()) return "Support USB";
    if (vendeur.empty() || nom.empty()) return vendeur + nom;
    return vendeur + " " + nom;
}

std::optional<std::uint64_t> entier(const std::string& texte) {
    if (texte.empty() || texte.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

std::vector<Montage> lire_montages(std::string_view mountinfo) {
    std::vector<Montage> r;
    for (const auto& l : lignes(mountinfo)) {
        const auto c = champs(l);
        if (c.size() < 5) continue;
        r.push_back({c[2], decoder_octal(c[4])});
    }
    return r;
}

std::vector<std::string> lire_swaps(std::string_view swaps) {
    std::vector<std::string> r;
    const auto toutes = lignes(swaps);
    for (std::size_t i = 1; i < toutes.size(); ++i) {
        const auto c = champs(toutes[i]);
        if (c.empty()) continue;
        const std::string chemin = decoder_octal(c[0]);
        if (chemin.rfind("/dev/", 0) != 0) continue;
        r.push_back(chemin.substr(chemin.find_last_of('/') + 1));
    }
    return r;
}

bool est_chemin_disque_linux(std::string_view identifiant) {
    constexpr std::string_view prefixe = "/dev/";
    if (identifiant.substr(0, prefixe.size()) != prefixe) return false;
    const auto nom = identifiant.substr(prefixe.size());
    return !nom.empty() && nom != "." && nom != ".." && nom.find('/') == std::string_view::npos;
}

Resultat<std::vector<Disque>> lister_disques_linux(const RacinesNoyau& racines) {
    std::error_code ec;
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(racines.sys / "block", ec)) {
        noms.push_back(e.path().filename().string());
    }
    if (ec) return echec("L’inventaire des disques du noyau est illisible (" + ec.message() + ").");
    std::sort(noms.begin(), noms.end());
    const auto mountinfo = lire_texte(racines.proc / "self" / "mountinfo");
    if (!mountinfo) return echec("Les montages du système sont illisibles.");
    const auto montages = lire_montages(*mountinfo);
    const auto swaps = lire_swaps(lire_texte(racines.proc / "swaps").value_or(""));

    std::vector<Disque> disques;
    for (const auto& nom : noms) {
        if (type_exclu(nom)) continue;
        const fs::path dossier = racines.sys / "block" / nom;
        const auto chemin = resoudre(nom, racines);
        if (!chemin || !chemin->usb) continue;
        const auto secteurs = entier(attribut(dossier / "size"));
        if (!secteurs || *secteurs == 0 || *secteurs > UINT64_MAX / 512) continue;
        if (attribut(dossier / "ro") != "0") continue;
        const auto f = famille(nom, racines);
        const bool systeme = std::any_of(montages.begin(), montages.end(), [&](const Montage& m) {
            return f.numeros.count(m.numero) != 0 && points_systeme.count(m.point) != 0;
        });
        const bool echange = std::any_of(
            swaps.begin(), swaps.end(), [&](const std::string& s) { return f.noms.count(s) != 0; });
        if (systeme || echange) continue;
        const auto secteur = entier(attribut(dossier / "queue" / "logical_block_size"));
        disques.push_back(Disque{"/dev/" + nom, modele(dossier), *secteurs * 512,
                                 static_cast<std::uint32_t>(secteur.value_or(0)),
                                 chemin->empreinte + ":" + chemin->serie});
    }
    return disques;
}

Resultat<std::vector<std::string>> points_de_montage(std::string_view nom,
                                                     const RacinesNoyau& racines) {
    const auto mountinfo = lire_texte(racines.proc / "self" / "mountinfo");
    if (!mountinfo) return echec("Les montages de la clé n’ont pas pu être recensés.");
    const fs::path disque = racines.sys / "block" / std::string(nom);
    std::set<std::string> numeros;
    if (auto n = attribut(disque / "dev"); !n.empty()) numeros.insert(n);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(disque, ec)) {
        if (!existe(e.path() / "partition")) continue;
        if (auto n = attribut(e.path() / "dev"); !n.empty()) numeros.insert(n);
    }
    if (ec || numeros.empty()) return echec("Les montages de la clé n’ont pas pu être recensés.");
    std::vector<std::string> points;
    const auto montages = lire_montages(*mountinfo);
    for (auto m = montages.rbegin(); m != montages.rend(); ++m) {
        if (numeros.count(m->numero) != 0) points.push_back(m->point);
    }
    return points;
}

}  // namespace velmora::disques
