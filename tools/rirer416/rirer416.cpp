// RIRER416, the VBX host: a DDEML server (service RIRER416, topic "Gestion
// des VBX") that creates the controls its clients ask for, from its
// plug-in modules, as child windows of its own window, and answers their
// property reads and writes and their last events. Each client names its
// controls by its own window handles, so a control is known by its
// conversation and that handle; an event is posted to the client's window
// of the control. A client is a conversation that poked "InitVBX"; it goes
// when it pokes "TermineVBX" or its conversation ends (a killed client's
// too), and the host ends when its last client has gone.
//
//   RIRER416 /KVDLL [/F|/A]     (started hidden by the runtime's bridge)
// RIRER416_SCRIPT names an input script, played as a person's input.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "output/vbx.h"
#include "tests/support/cli.h"
#include "tools/rirer416/vbx_modele.h"
#include "win/ddeml.h"
#include "win/display.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/window.h"

namespace rirer {
namespace {

using namespace win;

constexpr const char* kClasseFenetre = "RIRER416";
constexpr const char* kClasseControle = "RIRER416VBX";
const VBX_Classe* const kModules[] = {&kVBX_Toupie, &kVBX_Jauge};

using Cle = std::pair<HCONV, std::uint16_t>;  // the conversation, the client's identifier

struct Hote {
  DWORD inst = 0;
  HWND fenetre = 0;
  std::set<HCONV> clients;
  std::map<Cle, VBX_Controle> controles;
  int xLibre = 0;  // where the next control given no place goes
} g;

std::string Texte(HSZ h) {
  char buf[256] = {};
  DdeQueryString(g.inst, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}

// A text field of a received block: its text when it ends inside it.
bool Champ(const char* champ, std::size_t taille, std::string* out) {
  std::size_t n = strnlen(champ, taille);
  if (n == taille) return false;
  out->assign(champ, n);
  return true;
}

template <std::size_t N>
void Copie(char (&out)[N], const std::string& s) {
  std::size_t n = std::min(s.size(), N - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

const char* NomSeul(const std::string& chemin) {
  const char* p = chemin.c_str();
  for (const char* q = p; *q; ++q)
    if (*q == '\\' || *q == '/' || *q == ':') p = q + 1;
  return p;
}

// A linked-in class first, else one of a loadable plug-in.
const VBX_Classe* Classe(const std::string& fichier, const std::string& nom) {
  for (const VBX_Classe* c : kModules)
    if (strcasecmp(NomSeul(fichier), c->fichier) == 0 && strcasecmp(nom.c_str(), c->nom) == 0) return c;
  return pVBX_ClasseChargee(NomSeul(fichier), nom);
}

bool Identifiant(const std::string& decimal, std::uint16_t* id) {
  char* fin = nullptr;
  unsigned long n = std::strtoul(decimal.c_str(), &fin, 10);
  if (decimal.empty() || *fin || n > 0xFFFF) return false;
  *id = static_cast<std::uint16_t>(n);
  return true;
}

VBX_Controle* Controle(HCONV conv, const std::string& decimal) {
  std::uint16_t id = 0;
  if (!Identifiant(decimal, &id)) return nullptr;
  auto it = g.controles.find({conv, id});
  return it == g.controles.end() ? nullptr : &it->second;
}

// The client's window that a conversation's partner names by `id`.
HWND FenetreClient(HCONV conv, std::uint16_t id) {
  CONVINFO ci{};
  ci.cb = sizeof ci;
  return DdeQueryConvInfo(conv, QID_SYNC, &ci) ? WindowOfPeer(ci.hwndPartner, id) : 0;
}

bool EstEntier(const std::string& s) {
  char* fin = nullptr;
  std::strtol(s.c_str(), &fin, 10);
  return !s.empty() && !*fin;
}

bool Ecrit(VBX_Controle& c, const std::string& nom, const std::string& valeur, std::uint16_t indice = 0) {
  int p = nVBX_Propriete(*c.classe, nom.c_str());
  if (p < 0 || indice >= c.valeurs[p].size() || (c.classe->proprietes[p].type == VBX_ENTIER && !EstEntier(valeur)))
    return false;
  c.valeurs[p][indice] = valeur;
  InvalidateRect(c.hwnd, nullptr, TRUE);
  return true;
}

// --- the items ---

// A control given no place (the window loader's 0, 0) goes beside the last.
bool Cree(HCONV conv, const kv::VBX_Creation& b) {
  std::string fichier, classe, nom, texte;
  if (!Champ(b.szFichier, sizeof b.szFichier, &fichier) || !Champ(b.szClasse, sizeof b.szClasse, &classe) ||
      !Champ(b.szNom, sizeof b.szNom, &nom) || !Champ(b.szTexte, sizeof b.szTexte, &texte))
    return false;
  const std::uint16_t id = b.wIdentifiant;  // by value: the block is packed
  const VBX_Classe* k = Classe(fichier, classe);
  const std::int16_t cx = b.cx, cy = b.cy;
  if (!k || g.controles.count({conv, id}) || cx <= 0 || cy <= 0) return false;
  int x = b.x, y = b.y;
  if (x == 0 && y == 0) x = g.xLibre;
  VBX_Controle& c = g.controles[{conv, id}];
  c.classe = k;
  c.client = FenetreClient(conv, id);
  for (std::size_t i = 0; i < k->nProprietes; ++i)
    c.valeurs.emplace_back(std::max<std::size_t>(1, k->proprietes[i].elements), k->proprietes[i].defaut);
  c.hwnd = CreateWindow(kClasseControle, nom.c_str(), WS_CHILD | WS_VISIBLE, x, y, cx, cy, g.fenetre, 0, 0, &c);
  if (!c.hwnd) {
    g.controles.erase({conv, id});
    return false;
  }
  g.xLibre = std::max(g.xLibre, x + cx + 4);
  if (!texte.empty()) Ecrit(c, "Text", texte);
  ShowWindow(g.fenetre, SW_SHOWNOACTIVATE);
  return true;
}

void Oublie(std::map<Cle, VBX_Controle>::iterator it) {
  DestroyWindow(it->second.hwnd);
  g.controles.erase(it);
  if (g.controles.empty()) g.xLibre = 0;
}

bool Detruit(HCONV conv, const kv::VBX_Destruction& b) {
  std::string texte;
  std::uint16_t id = 0;
  if (!Champ(b.szIdentifiant, sizeof b.szIdentifiant, &texte) || !Identifiant(texte, &id)) return false;
  auto it = g.controles.find({conv, id});
  if (it == g.controles.end()) return false;
  Oublie(it);
  return true;
}

// A client gone; the host ends with the last.
void Quitte(HCONV conv) {
  if (g.clients.erase(conv) && g.clients.empty()) PostQuitMessage(0);
}

// A conversation's end takes its controls and its client.
void Deconnecte(HCONV conv) {
  for (auto it = g.controles.begin(); it != g.controles.end();) {
    auto suivant = std::next(it);
    if (it->first.first == conv) Oublie(it);
    it = suivant;
  }
  Quitte(conv);
}

bool EcritBloc(HCONV conv, const kv::VBX_Propriete& b) {
  std::string id, nom, valeur;
  if (!Champ(b.szIdentifiant, sizeof b.szIdentifiant, &id) || !Champ(b.szNom, sizeof b.szNom, &nom) ||
      !Champ(b.szValeur, sizeof b.szValeur, &valeur))
    return false;
  VBX_Controle* c = Controle(conv, id);
  return c && Ecrit(*c, nom, valeur, b.wIndice);  // by value: the block is packed
}

// A poke: the block is used only when it has its item's size.
HDDEDATA Poke(HCONV conv, const std::string& item, HDDEDATA donnees) {
  DWORD n = 0;
  const BYTE* p = DdeAccessData(donnees, &n);
  if (!p) return DDE_FNOTPROCESSED;
  bool ok = false;
  if (item == kv::VBX_ITEM_INIT && n == 2) {
    g.clients.insert(conv);
    ok = true;
  } else if (item == kv::VBX_ITEM_TERMINE && n == 2) {
    Quitte(conv);
    ok = true;
  } else if (item == kv::VBX_ITEM_CREATION && n == sizeof(kv::VBX_Creation)) {
    kv::VBX_Creation b;
    std::memcpy(&b, p, sizeof b);
    ok = Cree(conv, b);
  } else if (item == kv::VBX_ITEM_DESTRUCTION && n == sizeof(kv::VBX_Destruction)) {
    kv::VBX_Destruction b;
    std::memcpy(&b, p, sizeof b);
    ok = Detruit(conv, b);
  } else if (item == kv::VBX_ITEM_ECRIT && n == sizeof(kv::VBX_Propriete)) {
    kv::VBX_Propriete b;
    std::memcpy(&b, p, sizeof b);
    ok = EcritBloc(conv, b);
  }
  DdeUnaccessData(donnees);
  return ok ? static_cast<HDDEDATA>(DDE_FACK) : static_cast<HDDEDATA>(DDE_FNOTPROCESSED);
}

// "GetPropVBX/id/name/index" and "LastEventVBX/id".
HDDEDATA Requete(HCONV conv, const std::string& item, HSZ hsz) {
  std::size_t a = item.find('/');
  if (a == std::string::npos) return 0;
  std::string tete = item.substr(0, a), reste = item.substr(a + 1);
  if (tete == kv::VBX_ITEM_EVENEMENT) {
    VBX_Controle* c = Controle(conv, reste);
    if (!c) return 0;
    kv::VBX_Evenement b{};
    Copie(b.szIdentifiant, reste);
    Copie(b.szTexte, c->dernierEvenement);
    return DdeCreateDataHandle(g.inst, &b, sizeof b, 0, hsz, CF_TEXT, 0);
  }
  std::size_t m = reste.find('/'), z = reste.rfind('/');
  std::uint16_t indice = 0;
  if (tete != kv::VBX_ITEM_LIT || m == std::string::npos || m == z || !Identifiant(reste.substr(z + 1), &indice))
    return 0;
  std::string id = reste.substr(0, m), nom = reste.substr(m + 1, z - m - 1);
  VBX_Controle* c = Controle(conv, id);
  int p = c ? nVBX_Propriete(*c->classe, nom.c_str()) : -1;
  if (p < 0 || indice >= c->valeurs[p].size()) return 0;
  kv::VBX_Propriete b{};
  Copie(b.szIdentifiant, id);
  Copie(b.szNom, nom);
  Copie(b.szValeur, c->valeurs[p][indice]);
  b.wIndice = indice;
  return DdeCreateDataHandle(g.inst, &b, sizeof b, 0, hsz, CF_TEXT, 0);
}

HDDEDATA Rappel(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA donnees, DWORD, DWORD) {
  switch (type) {
    case XTYP_CONNECT:
      return static_cast<HDDEDATA>(strcasecmp(Texte(hsz1).c_str(), kv::VBX_SUJET) == 0);
    case XTYP_POKE:
      return Poke(conv, Texte(hsz2), donnees);
    case XTYP_REQUEST:
      return Requete(conv, Texte(hsz2), hsz2);
    case XTYP_DISCONNECT:
      Deconnecte(conv);
      return 0;
    default:
      return 0;
  }
}

LRESULT ProcControle(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* c = static_cast<VBX_Controle*>(reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams);
    c->hwnd = h;  // known before CreateWindow returns
  }
  for (auto& [id, c] : g.controles)
    if (c.hwnd == h) return c.classe->proc(c, msg, wp, lp);
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

}  // namespace rirer

int main(int argc, char** argv) {
  using namespace win;
  using namespace rirer;
  if (kvtest::AnswersHelp(argc, argv, "/KVDLL [/F|/A]", "The VBX host: creates and drives VBX controls for the runtime."))
    return 0;
  if (const char* script = std::getenv("RIRER416_SCRIPT")) display::LoadInputScript(script);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClasseFenetre;
  RegisterClass(&wc);
  wc.lpfnWndProc = ProcControle;
  wc.lpszClassName = kClasseControle;
  RegisterClass(&wc);
  g.fenetre = CreateWindow(kClasseFenetre, "VBX", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, 0, 0, 0, nullptr);
  if (DdeInitialize(&g.inst, Rappel, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 2;
  HSZ service = DdeCreateStringHandle(g.inst, kv::VBX_SERVICE, CP_WINANSI);
  DdeNameService(g.inst, service, 0, DNS_REGISTER);
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  DdeNameService(g.inst, service, 0, DNS_UNREGISTER);
  DdeFreeStringHandle(g.inst, service);
  DdeUninitialize(g.inst);
  return 0;
}
