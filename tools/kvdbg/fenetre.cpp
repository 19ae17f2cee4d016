// The window form of the debugger. The runtime's texts are taken on a
// timer, so the window lives while the program runs; at a stop the buttons
// (and their keys) post the token of each way to go on:
//
//   Exécuter F5   Tracer F8   Pas à pas F10   Retour F7   Jusqu'ici F4
//   (to the line selected in the source)   Interrompre F2   Quitter
//
// "Voir" adds an expression to the watch list, "Affecter" assigns
// "NAME=VALUE" and watches NAME (Enter in the expression does either); every watch is
// read again at each stop. Closing the window is "Quitter": the debugger
// leaves and the program goes on.
#include "fenetre.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "etat.h"
#include "source.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/display.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/syscolor.h"
#include "win/timer.h"
#include "win/window.h"

using namespace win;

namespace kvdbg {
namespace {

constexpr char kClasse[] = "KvDebogueur";
constexpr int kLargeur = 560, kHauteur = 380;  // client area
constexpr UINT kScrute = 20;                   // ms between looks at the block

enum Id : UINT {
  idExecuter = 100, idTracer, idPas, idRetour, idJusque, idInterrompre, idQuitter,  // the ways to go on
  idVoir, idAffecter, idSource, idPile, idExpression, idVariables,
};

struct Bouton {
  UINT id;
  const char* texte;
  UINT touche;  // its key, 0 none
};

constexpr Bouton kBoutons[] = {
    {idExecuter, "Ex\xE9" "cuter", VK_F5}, {idTracer, "Tracer", VK_F8},           {idPas, "Pas \xE0 pas", VK_F10},
    {idRetour, "Retour", VK_F7},     {idJusque, "Jusqu'ici", VK_F4},        {idInterrompre, "Interrompre", VK_F2},
    {idQuitter, "Quitter", 0},
};

struct Fen {
  Echange* x = nullptr;
  Etat e;
  bool arrete = false;  // the runtime waits for a command
  int sortie = 0;
  HWND fenetre = 0, source = 0, pile = 0, expression = 0, variables = 0;
  std::vector<std::string> surveilles;  // watched expressions, in the order added
  HBRUSH fond = 0;                      // the labels' background
};

Fen g;

HWND Enfant(const char* classe, const char* texte, DWORD style, int x, int y, int cx, int cy, UINT id) {
  return CreateWindow(classe, texte, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, g.fenetre, static_cast<HMENU>(id),
                      0, nullptr);
}

void Cree() {
  for (std::size_t i = 0; i < std::size(kBoutons); ++i)
    Enfant("BUTTON", kBoutons[i].texte, BS_PUSHBUTTON | WS_TABSTOP, 6 + static_cast<int>(i) * 78, 6, 74, 24,
           kBoutons[i].id);
  g.source = Enfant("LISTBOX", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 36,
                    548, 186, idSource);
  SendMessage(g.source, WM_SETFONT, GetStockObject(ANSI_FIXED_FONT), 0);
  Enfant("STATIC", "Pile d'appels", SS_LEFT, 6, 228, 200, 16, 0xFFFF);
  g.pile = Enfant("LISTBOX", "", LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER, 6, 246, 200, 128, idPile);
  Enfant("STATIC", "Variables", SS_LEFT, 214, 228, 200, 16, 0xFFFF);
  g.expression = Enfant("EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 214, 246, 200, 24, idExpression);
  Enfant("BUTTON", "Voir", BS_PUSHBUTTON | WS_TABSTOP, 420, 246, 64, 24, idVoir);
  Enfant("BUTTON", "Affecter", BS_PUSHBUTTON | WS_TABSTOP, 490, 246, 64, 24, idAffecter);
  g.variables = Enfant("LISTBOX", "", LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER, 214, 276, 340, 98, idVariables);
}

void Titre(const std::string& etat) { SetWindowText(g.fenetre, ("D\xE9" "bogueur - " + etat).c_str()); }

// The ways to go on are there only while the program is stopped.
void Boutons(bool actifs) {
  for (const Bouton& b : kBoutons) EnableWindow(GetDlgItem(g.fenetre, b.id), actifs);
  EnableWindow(GetDlgItem(g.fenetre, idVoir), actifs);
  EnableWindow(GetDlgItem(g.fenetre, idAffecter), actifs);
}

void Ajoute(HWND liste, const std::string& texte, LPARAM donnee = 0) {
  auto i = SendMessage(liste, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texte.c_str()));
  SendMessage(liste, LB_SETITEMDATA, static_cast<WPARAM>(i), donnee);
}

std::string Numero(unsigned n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
}

// The element's text, its current line marked and selected.
void MontreSource() {
  SendMessage(g.source, LB_RESETCONTENT, 0, 0);
  int courante = -1, i = 0;
  for (const LigneSource& l : SourceEntiere(g.e.source, g.e.Element(), g.e.ligne)) {
    bool ici = l.ligne == g.e.ligne;
    if (ici && courante < 0) courante = i;
    Ajoute(g.source, (ici ? "> " : "  ") + Numero(l.ligne) + "  " + l.texte, l.ligne);
    ++i;
  }
  if (courante >= 0) SendMessage(g.source, LB_SETCURSEL, static_cast<WPARAM>(courante), 0);
}

// Every watch read again; false when the runtime is gone.
bool LitVariables() {
  SendMessage(g.variables, LB_RESETCONTENT, 0, 0);
  for (const std::string& s : g.surveilles) {
    std::string valeur;
    if (!g.x->Poste("WAT=" + Surveillance(s)) || !g.x->Prend(&valeur)) return false;
    Ajoute(g.variables, s + " = " + valeur);
  }
  return true;
}

void Fin(int sortie) {
  g.sortie = sortie;
  DestroyWindow(g.fenetre);
}

void Arret() {
  g.arrete = true;
  Titre(g.e.Element() + " ligne " + std::to_string(g.e.ligne));
  MontreSource();
  SendMessage(g.pile, LB_RESETCONTENT, 0, 0);
  for (const std::string& p : g.e.pile) Ajoute(g.pile, p);
  if (!LitVariables()) return Fin(1);
  Boutons(true);
  SetFocus(g.source);
}

// The runtime's texts that are there, until it stops or ends.
void Scrute() {
  std::string t;
  while (!g.arrete) {
    switch (g.x->Essaie(&t)) {
      case Echange::Prise::rien: return;
      case Echange::Prise::perdu: return Fin(1);
      case Echange::Prise::texte: break;
    }
    switch (Note(g.e, t)) {
      case Texte::arret: return Arret();
      case Texte::repos: Titre("le programme attend son utilisateur"); break;
      case Texte::fin: return Fin(0);
      case Texte::note: break;
    }
  }
}

// Posts a way to go on; the program runs until its next stop.
void Reprend(const std::string& jeton) {
  g.arrete = false;
  Boutons(false);
  Titre("en cours");
  if (!g.x->Poste(jeton)) Fin(1);
}

std::string Expression() {
  char texte[256];
  GetWindowText(g.expression, texte, sizeof texte);
  std::string s = texte;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void Surveille(const std::string& s) {
  for (const std::string& d : g.surveilles)
    if (d == s) return;
  g.surveilles.push_back(s);
}

void Voir() {
  std::string s = Expression();
  // The runtime takes any text holding '=' for an assignment and answers
  // nothing to it.
  if (s.empty() || s.find('=') != std::string::npos) return MessageBeep(0);
  Surveille(s);
  if (!LitVariables()) Fin(1);
}

void Affecter() {
  std::string s = Expression();
  std::size_t egal = s.find('=');
  if (egal == 0 || egal == std::string::npos) return MessageBeep(0);
  if (!g.x->Poste("WAT=" + s)) return Fin(1);
  std::string nom = s.substr(0, egal);
  while (!nom.empty() && nom.back() == ' ') nom.pop_back();
  Surveille(nom);
  if (!LitVariables()) Fin(1);
}

void JusquIci() {
  auto i = SendMessage(g.source, LB_GETCURSEL, 0, 0);
  if (i < 0) return MessageBeep(0);
  auto ligne = SendMessage(g.source, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
  Reprend("LIG=" + std::to_string(ligne) + " ACT=TLIG");
}

void Commande(UINT id) {
  if (!g.arrete) return;
  switch (id) {
    case idExecuter: return Reprend("ACT=TRUN");
    case idTracer: return Reprend("ACT=TINT");
    case idPas: return Reprend("ACT=TOVR");
    case idRetour: return Reprend("ACT=OUT");
    case idJusque: return JusquIci();
    case idInterrompre: g.x->Poste("ACT=QUIT"); return Fin(0);
    case idQuitter: g.x->Poste("ACT=TRUN"); return Fin(0);
    case idVoir: return Voir();
    case idAffecter: return Affecter();
    default: return;
  }
}

LRESULT Procedure(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_TIMER:
      Scrute();
      return 0;
    case WM_CTLCOLOR:
      // Labels on the window's grey, not on the controls' white.
      if (HIWORD(static_cast<DWORD>(l)) != CTLCOLOR_STATIC) break;
      if (!g.fond) g.fond = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      SetBkColor(static_cast<HDC>(w), GetSysColor(COLOR_BTNFACE));
      return g.fond;
    case WM_COMMAND: {
      UINT code = HIWORD(static_cast<DWORD>(l));
      if (w == idSource && code == LBN_DBLCLK) Commande(idJusque);
      else if (w != idSource && code == BN_CLICKED) Commande(w);
      return 0;
    }
    case WM_CLOSE:
      if (g.arrete) g.x->Poste("ACT=TRUN");
      DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(g.sortie);
      return 0;
    default:
      break;
  }
  return DefWindowProc(h, m, w, l);
}

// A key of the debugger, whichever control has the focus; true when taken.
// Their releases are taken too: F10's would open the system menu.
bool Touche(const MSG& m) {
  bool appui = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  if (!appui && m.message != WM_KEYUP && m.message != WM_SYSKEYUP) return false;
  if (m.wParam == VK_RETURN && m.hwnd == g.expression) {
    if (appui) Commande(Expression().find('=') == std::string::npos ? idVoir : idAffecter);
    return true;
  }
  for (const Bouton& b : kBoutons)
    if (b.touche && b.touche == m.wParam) {
      if (appui) Commande(b.id);
      return true;
    }
  return false;
}

}  // namespace

int Fenetre(Echange& x) {
  // The runtime that starts the debugger may run a script of its own.
  if (const char* script = std::getenv("KVDBG_SCRIPT")) display::LoadInputScript(script);
  g.x = &x;
  WNDCLASS wc{};
  wc.lpfnWndProc = Procedure;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClasse;
  RegisterClass(&wc);
  RECT r{0, 0, kLargeur, kHauteur};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  g.fenetre = CreateWindow(kClasse, "D\xE9" "bogueur", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, r.right - r.left,
                           r.bottom - r.top, 0, 0, 0, nullptr);
  Cree();
  Boutons(false);
  Titre("en cours");
  ShowWindow(g.fenetre, SW_SHOWNORMAL);
  UpdateWindow(g.fenetre);
  SetTimer(g.fenetre, 1, kScrute, nullptr);
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    if (Touche(m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (g.fond) DeleteObject(g.fond);
  return g.sortie;
}

}  // namespace kvdbg
