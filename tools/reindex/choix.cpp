// Choosing the analysis, the file, its physical name and its directory:
// from the command of the file, else (outside batch mode) from lists shown
// in the tool's windows.
#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/reindex/ndx.h"
#include "win/dos.h"

namespace kv::ndx {
namespace {

constexpr int kMaxAnalyses = 100;
constexpr int kMaxFichiers = 500;

bool Existe(const std::string& path) {
  win::WORD a = 0;
  return !win::dos::GetAttributes(path.c_str(), &a);
}

std::string DossierCourant(int drive) {
  char d[64] = {};
  win::dos::GetCurrentDir(static_cast<win::BYTE>(drive + 1), d);
  std::string s(1, static_cast<char>('A' + drive));
  s += ":\\";
  if (d[0]) s += std::string(d) + "\\";
  return s;
}

std::string Nom(const std::string& path) {
  std::size_t sep = path.find_last_of("\\:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Drives searched for analyses: the current one, then C to Z. CD-ROM drives
// are not told apart on this system, so none is skipped.
std::vector<int> Lecteurs() {
  int courant = win::dos::GetCurrentDrive();
  std::vector<int> l{courant};
  for (int d = 2; d < 26; ++d)
    if (d != courant) l.push_back(d);
  return l;
}

// The path made absolute against the current folders of the drives.
std::string Absolu(std::string p) {
  std::size_t dot = Nom(p).find('.');
  if (Nom(p).size() < 4 || dot == std::string::npos) p += ".KVD";
  int drive = win::dos::GetCurrentDrive();
  if (p.size() >= 2 && p[1] == ':') {
    drive = p[0] - 'A';
    p = p.substr(2);
    if (p.empty() || p[0] != '\\') return DossierCourant(drive) + p;
    return std::string(1, static_cast<char>('A' + drive)) + ":" + p;
  }
  if (!p.empty() && p[0] == '\\') return std::string(1, static_cast<char>('A' + drive)) + ":" + p;
  return DossierCourant(drive) + p;
}

std::string Cherche(const std::string& name) {
  for (int d : Lecteurs()) {
    std::string p = std::string(1, static_cast<char>('A' + d)) + ":\\QSF\\" + name;
    if (Existe(p)) return p;
  }
  return {};
}

std::string SansBlancsFin(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Complete(std::string s, std::size_t n) {
  s.resize(n < s.size() ? s.size() : n, ' ');
  return s;
}

// The association list: the file's own entry, then the registry's entries
// of its logical name, each (physical name, directory) once.
std::vector<std::string> Affectations(const std::string& analysis, const Fichier& f) {
  constexpr std::size_t kLigne = 119;
  std::vector<std::string> lines{Complete(Complete(f.logique, 10) + f.logique, 20) + f.repertoire};
  std::vector<std::pair<std::string, std::string>> vus{{f.logique, f.repertoire}};
  std::string reg = sNDX_Registre(analysis);
  for (std::size_t at = 0; at + kLigne <= reg.size(); at += kLigne) {
    std::string l = reg.substr(at, kLigne);
    if (l[0] == ';' || l[116] != '!' || SansBlancsFin(l.substr(2, 8)) != f.logique) continue;
    std::pair<std::string, std::string> a{SansBlancsFin(l.substr(11, 8)), SansBlancsFin(l.substr(51, 64))};
    if (std::find(vus.begin(), vus.end(), a) != vus.end()) continue;
    vus.push_back(a);
    lines.push_back(l.substr(2, 8) + "  " + l.substr(11, 8) + "  " + a.second);
  }
  return lines;
}

// Shows lines in a list window; the chosen line (empty when cancelled).
std::string Liste(Outil* o, const char* window, const char* title, const std::vector<std::string>& lines,
                  std::int32_t* rank) {
  if (title) o->Envoie(std::string("WINDOWS,TITRE,") + title);
  o->Envoie(std::string("OUVRE,") + window);
  // The title names the list on the window too, not only its boxes.
  if (title) o->Envoie(std::string("windows,tcourant,") + title);
  for (const std::string& l : lines) o->Envoie("Liste,Ajoute,LISTE1," + l);
  o->Envoie("Liste,Select,+,Liste1,1");
  // The cancel key is the input's answer; the selection's answer may not
  // carry it on.
  bool annule = o->Envoie("Ecran,Saisie").code == "ESC";
  Reponse r = o->Envoie("Liste,Select,?,LISTE1");
  o->Envoie("FERME");
  if (annule || r.code == "ESC") return {};
  *rank = r.valeur;
  return r.texte;
}

}  // namespace

std::string sNDX_ChoisitAnalyse(Outil* o, const Commande& c) {
  std::string p;
  if (!c.analyse.empty() && c.analyse.find_first_of("*?") == std::string::npos) {
    p = Absolu(c.analyse);
    if (!Existe(p)) p = Cherche(Nom(p));
  }
  if (!p.empty() || o->bLot) return p;
  std::vector<std::string> lines;
  for (int d : Lecteurs()) {
    std::string motif = std::string(1, static_cast<char>('A' + d)) + ":\\QSF\\*.KVD";
    win::dos::FindBuffer fb{};
    for (win::WORD e = win::dos::FindFirst(motif.c_str(), 0, &fb); !e && lines.size() < kMaxAnalyses;
         e = win::dos::FindNext(&fb)) {
      std::string nom = fb.name;
      std::string l = motif.substr(0, 7) + nom;
      l.resize(7 + 15, ' ');
      lines.push_back(l + " \tApplication " + nom.substr(0, nom.size() > 4 ? nom.size() - 4 : 0));
    }
  }
  if (lines.empty()) return {};
  std::int32_t rank = 0;
  std::string choisi = Liste(o, "LISTEKVD.KVW", nullptr, lines, &rank);
  return choisi.substr(0, choisi.find(' '));
}

std::string sNDX_CheminRegistre(const std::string& analysis) {
  std::string nom = Nom(analysis);
  nom = nom.substr(0, nom.find('.')) + ".REP";
  for (int d : Lecteurs()) {
    std::string p = std::string(1, static_cast<char>('A' + d)) + ":\\QSF\\" + nom;
    win::HFILE h = 0;
    if (win::dos::Open(p.c_str(), win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYNONE, &h)) continue;
    win::dos::Close(h);
    return p;
  }
  return {};
}

std::string sNDX_Registre(const std::string& analysis) {
  std::string p = sNDX_CheminRegistre(analysis);
  win::HFILE h = 0;
  if (p.empty() || win::dos::Open(p.c_str(), win::dos::OPEN_ACCESS_READONLY | win::dos::OPEN_SHARE_DENYNONE, &h))
    return {};
  std::string text;
  char buf[1024];
  for (win::DWORD n = 0; !win::dos::Read(h, buf, sizeof buf, &n) && n > 0;) text.append(buf, n);
  win::dos::Close(h);
  return text;
}

bool bNDX_Choisit(Outil* o, const Commande& c, Fichier* out) {
  std::string analyse = sNDX_ChoisitAnalyse(o, c);
  if (analyse.empty()) return false;
  qf::ANA_Reference ref{};
  std::strncpy(ref.szChemin, analyse.c_str(), sizeof ref.szChemin - 1);
  ref.hFichier = -1;
  std::int16_t older = 0, count = 0, version = 0;
  o->moteur.NQFINITKVD(&ref, &older, &count, &version, "");
  if (version < 3) {
    std::string t = o->T("ERREUR,Le format du fichier %s est trop ancien!", "ERREUR,Incorrect version of %s (too old)!");
    t.replace(t.find("%s"), 2, analyse);
    o->Envoie(t);
    return false;
  }
  Fichier f;
  if (c.logique.empty() || !bNDX_Decrit(o->moteur, analyse, c.logique, &f)) {
    if (o->bLot) return false;
    std::vector<std::string> lines;
    ref.hFichier = -1;
    for (std::int16_t i = 0; i < count && static_cast<int>(lines.size()) < kMaxFichiers; ++i) {
      char prefix[3] = {}, name[9] = {}, label[31] = {}, path[261] = {};
      if (!o->moteur.BQFKVDINFOFICHIER(&ref, i, prefix, name, label, path)) continue;
      std::string l = name;
      l.resize(10, ' ');
      lines.push_back(l + label);
    }
    std::int32_t rank = 0;
    std::string choisi = Liste(o, "LLISTE.kvw", o->T("Liste des fichiers", "List of files"),
                               lines, &rank);
    if (choisi.empty() || !bNDX_Decrit(o->moteur, analyse, choisi.substr(0, choisi.find(' ')), &f)) return false;
  }
  const std::string propre = f.repertoire;
  if (c.bPhysique) {
    f.physique = c.physique;
    f.repertoire = c.repertoire;
  } else if (!o->bLot) {
    std::int32_t rank = 0;
    std::string choisi = Liste(o, "LLISTE.kvw", o->T("Liste des Affectations d'un Fichier", "List of associations"),
                               Affectations(analyse, f), &rank);
    if (choisi.empty()) return false;
    f.physique = SansBlancsFin(choisi.size() > 10 ? choisi.substr(10, 9) : "");
    f.repertoire = choisi.size() > 19 ? choisi.substr(20) : "";
  }
  if (f.physique.empty()) f.physique = f.logique;
  if (f.repertoire.empty()) f.repertoire = propre;
  if (f.repertoire.empty()) f.repertoire = DossierCourant(win::dos::GetCurrentDrive());
  char last = f.repertoire.back();
  if (last != ':' && last != '\\') f.repertoire += '\\';
  *out = std::move(f);
  return true;
}

}  // namespace kv::ndx
