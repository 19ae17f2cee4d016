// The object information function and its helpers.
#include "vazovar/fen_info.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/bul.h"
#include "controls/chp_creation.h"
#include "controls/chp_lien.h"
#include "controls/chp_manip.h"
#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "data/qf.h"
#include "kv/segment.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen.h"
#include "vazovar/fen_bib.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_statique.h"
#include "vazovar/run_timer.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/task.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr int NB_CAPTURES = 32;

struct InfoGlobals {
  Lien<FEN_Objet> pConteneur;   // what sub-functions 0 and 1 walk: an object,
  Lien<FEN_Contexte> pFenetre;  //   else a window
  Lien<FEN_Objet> pCurseur;     // the member given last, 0 none
  Lien<FEN_Contexte> pEnfants;  // whose children 7 and 8 count
  std::int16_t nEnfant;         // the child given last
  std::int16_t bFreres;         //   counting the parent's (8)
  win::HBITMAP hCaptures[NB_CAPTURES];  // bitmaps made by sub-function 27
};
win::PerClient<InfoGlobals> g(KvSegment());

// What the call names: an object, else a window.
struct Cible {
  FEN_Objet* o = nullptr;
  FEN_Contexte* w = nullptr;
};

// A column is named alone (its number is its place in the table).
std::string Nom(const FEN_Objet* o) { return !o ? "" : o->bDansTableau ? o->stEntete.szNom : pszFEN_NomObjet(o); }
std::string NomFenetre(const FEN_Contexte* w) { return w ? pszFEN_NomFenetre(w) : ""; }

bool Colonne(const FEN_Objet* o) { return o && o->bDansTableau; }
FEN_Objet* TableDe(const FEN_Objet* o) { return Colonne(o) ? o->pProprio.get() : nullptr; }

// The table's column at a number from 0 in display order from the ring
// head, null beyond the last.
FEN_Objet* ColonneNumero(const FEN_Objet* table, std::int16_t n) {
  const TAB_Tableau* t = table && table->nType == O_TABLEAU ? pstTAB_Description(table) : nullptr;
  if (!t || n < 0 || n >= t->nColonnes) return nullptr;
  const TAB_Colonne* c = pTAB_Colonne(t, n);
  return c ? c->pObjet.get() : nullptr;
}

// A member worth naming: a name that does not begin with '#'.
bool Nomme(const FEN_Objet* o) { return o->stEntete.szNom[0] && o->stEntete.szNom[0] != '#'; }

// A group's members ring from the group object, a tab's from the tab.
bool Anneau(const FEN_Objet* o) {
  return o && (o->nType == O_GROUPE || o->nType == O_ONGLET || o->nType == O_ONGLET95);
}
FEN_Objet* MembreApres(const FEN_Objet* container, const FEN_Objet* o) {
  return (container->nType == O_GROUPE ? o->pGroupeSuivant : o->pMembreSuivant).get();
}

// The next member of a table's columns, a group's or tab's members or the
// window's objects after `after` (null: the first).
FEN_Objet* MembreSuivant(FEN_Objet* container, FEN_Contexte* w, FEN_Objet* after) {
  if (Anneau(container)) {
    for (FEN_Objet* o = MembreApres(container, after ? after : container); o && o != container;
         o = MembreApres(container, o))
      if (Nomme(o)) return o;
    return nullptr;
  }
  if (container && container->nType == O_TABLEAU) {
    const TAB_Tableau* t = pstTAB_Description(container);
    std::int16_t n = 0;
    if (after) {
      while (n < t->nColonnes && ColonneNumero(container, n) != after) ++n;
      ++n;
    }
    for (; n < t->nColonnes; ++n)
      if (FEN_Objet* c = ColonneNumero(container, n); c && Nomme(c)) return c;
    return nullptr;
  }
  if (container || !w) return nullptr;
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = (after ? after : head)->pSuivant.get(); o && o != head; o = o->pSuivant.get())
    if (!(o->wFlags2 & OBJ2_PSEUDO) && Nomme(o)) return o;
  return nullptr;
}

std::string Membre(const Cible& c, bool restart) {
  if (restart || g->pConteneur.get() != c.o || g->pFenetre.get() != c.w) g->pCurseur = nullptr;
  g->pConteneur = c.o;
  g->pFenetre = c.w;
  FEN_Objet* next = MembreSuivant(c.o, c.w, g->pCurseur.get());
  g->pCurseur = next;
  return Nom(next);
}

// Sub-functions 7 and 8: the next child of the window, or of its parent
// skipping the window itself.
std::string Enfant(FEN_Contexte* w, bool siblings, bool restart) {
  FEN_Contexte* parent = siblings ? w->pParent.get() : w;
  if (!parent) return {};
  if (restart || g->pEnfants.get() != w || g->bFreres != siblings) g->nEnfant = 0;
  g->pEnfants = w;
  g->bFreres = siblings;
  for (std::int16_t n = nFEN_CompteEnfants(parent); g->nEnfant < n;) {
    FEN_Contexte* child = pstFEN_EnfantNumero(parent, g->nEnfant++);
    if (child && child != w) return NomFenetre(child);
  }
  return {};
}

const char* CodeType(const FEN_Objet* o) {
  switch (o->nType) {
    case O_LIBELLE: return "STA";
    case O_SAISIE: return Colonne(o) ? "CED" : "EDI";
    case O_BOUTON: return "BTN";
    case O_ASCENSEUR: return "ASC";
    case O_LISTE: return "LIS";
    case O_COMBO: return Colonne(o) ? "CCB" : "CBN";
    case O_BOUTONIMAGE: return "CLI";
    case O_GROUPE: return "GRP";
    case O_IMAGE: return "IMG";
    case O_MULTISELECT: return pCHP_Description<CHP_DescSelecteur>(o)->byType == CHP_INTERRUPTEURS ? "INT" : "SEL";
    case O_TABLEAU: return "TAB";
    case O_ONGLET: case O_ONGLET95: return "ONG";
    default: return "";
  }
}

std::string CodeGenre(const FEN_Objet* o) {
  static const char* const kBoutons[] = {"NOR", "VAL", "HLP", "ESC", "INT"};
  if (o->nType == O_BOUTON) {
    std::uint8_t kind = pCHP_Description<CHP_DescBouton>(o)->cGenre;
    return kind < 5 ? kBoutons[kind] : "";
  }
  if (o->nType == O_COMBO) return (o->wFlags & OBJ_COMBO_SAISIE) ? "AVS" : "SNS";
  return {};
}

// The letters of the slots that have code, three a slot; the records are
// packed: their code words are copied out.
std::string Evenements(const void* packed, int slots, const char* letters) {
  std::int16_t codes[CHG_NB_CODES] = {};
  std::memcpy(codes, packed, static_cast<std::size_t>(slots) * sizeof codes[0]);
  std::string out;
  for (int i = 0; i < slots && out.size() < 60; ++i)
    if (codes[i] > 0) out.append(letters + 3 * i, 3);
  return out;
}

std::string EvenementEnCours() {
  static const struct {
    std::uint16_t id;
    const char* letters;
  } kEvenements[] = {
      {EVE_OUVERTURE_CODE, "INF"}, {EVE_FERMETURE_CODE, "FEF"}, {EVE_PRISE_FOCUS_CODE, "PRF"},
      {EVE_PERTE_FOCUS_CODE, "PEF"}, {EVE_TAILLE_CODE, "MOD"}, {EVE_INITIALISATION, "INI"},
      {EVE_ENTREE, "ENT"}, {EVE_SORTIE, "SOR"}, {EVE_MODIFIE, "MOD"}, {EVE_CLIC, "CLI"},
      {EVE_ENTREE_LIGNE, "ENL"}, {EVE_SORTIE_LIGNE, "SOL"}, {EVE_AFFICHE, "AFF"},
      {EVE_LIGNE_PREC, "PRE"}, {EVE_LIGNE_SUIV, "SUC"},
  };
  std::uint16_t now = nEVE_TraitementEnCours();
  for (const auto& e : kEvenements)
    if (e.id == now) return e.letters;
  return {};
}

// Sub-function 14: whose code runs.
std::string CodeEnCours() {
  std::int16_t event = 0;
  FEN_Objet* o = pstEVE_TraitementCourant(&event);
  FEN_Contexte* w = pstFEN_ContexteCourant();
  if (o && (o->wFlags2 & OBJ2_CLIC_HOTE)) return NomFenetre(o->pFenetre.get()) + ".<MENU>";
  if (o) return Nom(o);
  if (!w || !w->hFenetre) return "<PROJET>";
  return NomFenetre(w);
}

win::HWND HandleDe(const FEN_Objet* o, std::int16_t kind) {
  switch (kind) {
    case 1: return o->hControle;
    case 2: case 3:
      if (o->nType != O_TABLEAU) return 0;
      return kind == 3 ? pstTAB_Description(o)->hVertical : o->hPartie;
    case 4: return o->nType == O_COMBO ? o->hPartie : 0;
    default: return 0;
  }
}

// Sub-function 18: the window or object of a window handle.
std::string NomDeHandle(win::HWND h) {
  if (!h) h = win::GetFocus();
  if (!h) return {};
  if (FEN_Contexte* w = pstFEN_ContexteDeHandle(h)) return NomFenetre(w);
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(h, &w);
  if (o && o->nType == O_TABLEAU) {
    const TAB_Tableau* t = pstTAB_Description(o);
    if (FEN_Objet* column = ColonneNumero(o, t->nColonneCourante)) return Nom(column);
  }
  return Nom(o);
}

// Sub-functions 9 and 11: the object under the mouse cursor in the window.
// A table under the point gives its column there when the point is on a
// cell or a column separator.
FEN_Objet* ColonneSousPoint(FEN_Objet* o, win::POINT p) {
  if (!o || o->nType != O_TABLEAU || !o->hObjet) return o;
  win::ScreenToClient(o->hObjet, &p);
  TAB_Colonne* c = nullptr;
  std::int16_t row = -1;
  std::int16_t zone = nFEN_ZoneTableau(o, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y), &c, &row);
  FEN_Objet* column = (zone == 1 || zone == 2) && c ? c->pObjet.get() : nullptr;
  return column ? column : o;
}

std::string SousSouris(FEN_Contexte* w) {
  if (!w || !w->hFenetre) return {};
  win::POINT p;
  win::GetCursorPos(&p);
  win::HWND at = win::WindowFromPoint(p);
  if (at != w->hFenetre && !win::IsChild(w->hFenetre, at)) return {};
  win::POINT c = p;
  win::ScreenToClient(w->hFenetre, &c);
  win::HWND child = win::ChildWindowFromPoint(w->hFenetre, c);
  FEN_Objet* o = child && child != w->hFenetre ? pstFEN_ObjetDeHandle(child, w) : nullptr;
  if (!o && at != w->hFenetre) o = pstFEN_ObjetDeHandle(at, w);
  if (o && o->nType == O_BARMESS) return NomFenetre(w) + ",MESSAGE";
  if (o) return Nom(ColonneSousPoint(pstFEN_ObjetSousPoint(o, p), p));
  win::RECT rc;
  win::GetClientRect(w->hFenetre, &rc);
  bool inside = c.x >= rc.left && c.x < rc.right && c.y >= rc.top && c.y < rc.bottom;
  return inside ? NomFenetre(w) : NomFenetre(w) + ",NC";
}

// Sub-function 16: a shortcut text made a key number.
std::int16_t Raccourci(FEN_Objet* o, const char* text) {
  std::string t;
  for (const char* s = text; *s; ++s)
    if (*s != ' ' && *s != '\t') t += static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
  FEN_Contexte* w = o->pFenetre.get();
  if (t == "NOAPP") {
    vCHP_RetireRaccourcis(w, o);
    return 1;
  }
  std::uint16_t modifiers = 0;
  for (bool more = true; more;) {
    more = false;
    for (const char* m : {"ALT", "CTL"})
      if (t.size() > 3 && t.compare(0, 3, m) == 0) {
        modifiers |= m[0] == 'A' ? 1 : 2;
        t.erase(0, 3);
        more = true;
      }
  }
  std::int16_t key = nFEN_CodeRaccourci(t.c_str(), modifiers);
  if (key < 0) return 0;
  vCHP_RetireRaccourcis(w, o);
  return bCHP_AjouteRaccourci(o, static_cast<std::uint16_t>(key), 0) ? 1 : 0;
}

// Sub-function 27: the screen under a rectangle copied into a bitmap.
win::HBITMAP Capture(const win::RECT& r, bool red) {
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return 0;
  int slot = 0;
  while (slot < NB_CAPTURES && g->hCaptures[slot]) ++slot;
  if (slot == NB_CAPTURES) return 0;
  win::HDC screen = win::GetDC(0);
  win::HDC mem = win::CreateCompatibleDC(screen);
  win::HBITMAP bits = win::CreateCompatibleBitmap(screen, width, height);
  win::HGDIOBJ old = bits ? win::SelectObject(mem, bits) : 0;
  bool copied = bits && win::BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, win::SRCCOPY);
  if (old) win::SelectObject(mem, old);
  win::DeleteDC(mem);
  if (copied && red) {
    win::HBRUSH brush = win::CreateSolidBrush(0x0000FF);
    win::FillRect(screen, &r, brush);
    win::DeleteObject(brush);
  }
  win::ReleaseDC(0, screen);
  if (!copied) {
    if (bits) win::DeleteObject(bits);
    return 0;
  }
  g->hCaptures[slot] = bits;
  return bits;
}

// Sub-function 28: only the bitmaps the captures made are deleted.
std::int16_t Supprime(win::HBITMAP h) {
  for (win::HBITMAP& c : g->hCaptures)
    if (h && c == h) {
      c = 0;
      return win::DeleteObject(h) ? 1 : 0;
    }
  return 0;
}

bool Bitmap(win::HBITMAP h, win::BITMAP* bm) {
  return h && win::GetObject(h, sizeof *bm, bm) == static_cast<int>(sizeof *bm);
}

// Sub-function 29: two bitmaps of the same header and bits; the unused
// bits that end a row of 1- or 4-bit pixels do not count.
std::int16_t Compare(win::HBITMAP a, win::HBITMAP b) {
  win::BITMAP ba, bb;
  if (!Bitmap(a, &ba) || !Bitmap(b, &bb)) return 0;
  if (ba.bmWidth != bb.bmWidth || ba.bmHeight != bb.bmHeight || ba.bmWidthBytes != bb.bmWidthBytes ||
      ba.bmPlanes != bb.bmPlanes || ba.bmBitsPixel != bb.bmBitsPixel)
    return 0;
  long size = static_cast<long>(ba.bmWidthBytes) * ba.bmHeight * ba.bmPlanes;
  std::string pa(static_cast<std::size_t>(size), '\0'), pb = pa;
  if (win::GetBitmapBits(a, size, pa.data()) != size || win::GetBitmapBits(b, size, pb.data()) != size) return 0;
  long used = (static_cast<long>(ba.bmWidth) * ba.bmBitsPixel + 7) / 8;
  int rest = static_cast<int>((static_cast<long>(ba.bmWidth) * ba.bmBitsPixel) % 8);
  auto mask = static_cast<unsigned char>(rest ? 0xFF00 >> rest : 0xFF);
  for (long row = 0; row < static_cast<long>(ba.bmHeight) * ba.bmPlanes; ++row) {
    const char* x = pa.data() + row * ba.bmWidthBytes;
    const char* y = pb.data() + row * ba.bmWidthBytes;
    if (std::memcmp(x, y, static_cast<std::size_t>(used - 1)) != 0) return 0;
    if ((static_cast<unsigned char>(x[used - 1] ^ y[used - 1]) & mask) != 0) return 0;
  }
  return 1;
}

// A bitmap of the first one's size filled with a colour.
win::HBITMAP Uni(win::HBITMAP like, std::uint32_t colour) {
  win::BITMAP bm;
  if (!Bitmap(like, &bm)) return 0;
  win::HDC screen = win::GetDC(0);
  win::HDC mem = win::CreateCompatibleDC(screen);
  win::HBITMAP bits = bm.bmBitsPixel == 1 ? win::CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr)
                                          : win::CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  win::HGDIOBJ old = win::SelectObject(mem, bits);
  win::RECT r{0, 0, bm.bmWidth, bm.bmHeight};
  win::HBRUSH brush = win::CreateSolidBrush(colour);
  win::FillRect(mem, &r, brush);
  win::DeleteObject(brush);
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
  win::ReleaseDC(0, screen);
  return bits;
}

// Sub-function 37: a table's options as bits (each set when its flag is
// clear but 0x40), a column's the low four bits of its options.
std::int16_t Options(FEN_Objet* o, std::int16_t given, bool write) {
  if (o->nType == O_TABLEAU) {
    TAB_Tableau* t = pstTAB_Description(o);
    static const struct {
      std::uint16_t bit, flag;
    } kBits[] = {{0x1, 0x100}, {0x2, 0x8000}, {0x4, 0x80}, {0x8, 0x200}, {0x20, 0x20}};
    std::uint16_t flags = t->wFlags, bits = (flags & 0x8) ? 0x40 : 0;
    for (const auto& b : kBits)
      if (!(flags & b.flag)) bits |= b.bit;
    if (write) {
      flags &= 0x7C57;
      for (const auto& b : kBits)
        if (!(given & b.bit)) flags |= b.flag;
      if (given & 0x40) flags |= 0x8;
      t->wFlags = flags;
    }
    return static_cast<std::int16_t>(bits);
  }
  FEN_Objet* table = TableDe(o);
  TAB_Colonne* c = table ? pstTAB_ColonneDe(pstTAB_Description(table), o) : nullptr;
  if (!c) return 0;
  std::uint16_t options = c->wOptions;
  if (write) c->wOptions = static_cast<std::uint16_t>((options & ~0xFu) | (given & 0xF));
  return static_cast<std::int16_t>(options & 0xF);
}

// Sub-function 40.
std::string Modules() {
  std::string out;
  win::MODULEENTRY me{};
  me.dwSize = sizeof me;
  for (bool ok = win::ModuleFirst(&me); ok; ok = win::ModuleNext(&me)) {
    win::TASKENTRY te{};
    te.dwSize = sizeof te;
    bool running = false;
    for (bool t = win::TaskFirst(&te); t && !running; t = win::TaskNext(&te)) running = te.hModule == me.hModule;
    char line[300];
    std::snprintf(line, sizeof line, "%lu\t%d\t%d\t%.260s\n", static_cast<unsigned long>(me.hModule), me.wcUsage,
                  running ? 1 : 0, me.szExePath);
    out += line;
  }
  return out;
}

win::BOOL Fenetres(win::HWND h, win::LPARAM l) {
  auto* out = reinterpret_cast<std::string*>(l);
  char cls[101] = {}, title[201] = {};
  win::GetClassName(h, cls, sizeof cls);
  win::GetWindowText(h, title, sizeof title);
  char line[360];
  std::snprintf(line, sizeof line, "%lu\t%lu\t%s\t%s\n", static_cast<unsigned long>(h),
                static_cast<unsigned long>(win::GetWindowWord(h, win::GWW_HINSTANCE)), cls, title);
  *out += line;
  return 1;
}

// Sub-function 39: the sort keys of a memory table in their rank order, a
// descending one after a '-', separated by tabs.
std::string ColonnesTri(const TAB_Tableau* t) {
  std::string out;
  if (!t || (t->wFlags & TAB_FICHIER) || t->bFichier) return out;
  TAB_Tri tri;
  std::memcpy(&tri, &t->stTri, sizeof tri);
  for (std::int16_t r = 0; r < tri.nCles && r < TAB_NB_CLES; ++r) {
    std::int16_t at = tri.stCles[r].nOrdre;
    if (at < 0 || at >= tri.nCles) continue;
    const TAB_CleTri& k = tri.stCles[at];
    const auto* column = static_cast<const FEN_Objet*>(win::PtrFromFar(k.lpColonne, sizeof(FEN_Objet)));
    if (!out.empty()) out += '\t';
    if (!k.nSens) out += '-';
    out += Nom(column);
  }
  return out;
}

std::int16_t Texte(const std::string& s);

// Sub-function 24: how check boxes are written to a text ("ON": "O" or
// "N", "01": "1" or "0"); 1 when the text named a mode.
std::int16_t ModeCases(const char* text) {
  std::int16_t mode = std::strcmp(text, "ON") == 0 ? 1 : std::strcmp(text, "01") == 0 ? 2 : 0;
  if (mode) vCHP_FixeModeLiaison(mode);
  return mode ? 1 : 0;
}

// Sub-function 34: the tooltip's colours (a text of attributes after
// ESC), the object's tooltip text, its shadow flag (a number alone), or
// both delays (a number and a second one).
std::int16_t Bulle(FEN_Objet* o, std::int16_t x, bool texte) {
  BUL_Bulle* b = pstBUL_Bulle();
  if (texte) {
    char text[256] = {};
    pszFEN_Argument(x, text, 255);
    if (text[0] == '\x1B') {
      nBUL_ParametreBulle(b, o, text, 0, 0, 1);
      return nFEN_ResultatEntier(0);
    }
    nBUL_ParametreBulle(b, o, text, 0, 0, 2);
    return nFEN_ResultatTexte(text);
  }
  std::int16_t number = nFEN_ArgumentEntier(x, 0);
  auto y = static_cast<std::int16_t>(x + 1);
  if (nFEN_NbArguments() >= y) return nFEN_ResultatEntier(nBUL_ParametreBulle(b, o, nullptr, number, nFEN_ArgumentEntier(y, 0), 8));
  return nFEN_ResultatEntier(nBUL_ParametreBulle(b, o, nullptr, number, 0, 16));
}

// Sub-function 35: whether a column is shown (asked without a number),
// shown (non-zero) or hidden (zero) through its state; the visibility it
// had.
std::int16_t Visibilite(FEN_Objet* column, std::int16_t x, bool present) {
  FEN_Objet* table = TableDe(column);
  const TAB_Colonne* c = table ? pstTAB_ColonneDe(pstTAB_Description(table), column) : nullptr;
  if (!c) return 0;
  bool shown = !bTAB_ObjetCache(c);
  if (present) {
    std::uint8_t old = column->cEtat;
    std::uint8_t bits = nFEN_ArgumentEntier(x, 0) ? static_cast<std::uint8_t>(old & ~OBJ_INVISIBLE)
                                                  : static_cast<std::uint8_t>(old | OBJ_INVISIBLE);
    if (bits != old) nCHP_ChangeEtat(column, old, bits, -1, 0);
  }
  return nFEN_ResultatEntier(shown ? 1 : 0);
}

// Sub-function 36: the column shown at a place (from 1, hidden ones not
// counted), or the column moved before another of its table.
std::int16_t Place(FEN_Objet* column, std::int16_t x, bool texte) {
  FEN_Objet* table = TableDe(column);
  TAB_Tableau* t = table ? pstTAB_Description(table) : nullptr;
  TAB_Colonne* c = t ? pstTAB_ColonneDe(t, column) : nullptr;
  if (!c) return 0;
  TAB_Colonne* head = pTAB_Colonne(t, t->nColonnes);
  if (!texte) {
    std::int16_t at = nFEN_ArgumentEntier(x, 0);
    for (TAB_Colonne* k = head->pSuivant.get(); k && k != head; k = k->pSuivant.get())
      if (!bTAB_ObjetCache(k) && --at == 0) return Texte(Nom(k->pObjet.get()));
    return 0;
  }
  char text[256] = {};
  pszFEN_Argument(x, text, 255);
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  FEN_Contexte* in = nullptr;
  FEN_Objet* other = pstFEN_ResoudNom(text, &in);
  TAB_Colonne* target = other && TableDe(other) == table ? pstTAB_ColonneDe(t, other) : nullptr;
  if (!target) return 0;
  // Before the named column: behind the one ahead of it, or at the front
  // of its group when it heads the ring.
  TAB_Colonne* after = target->pPrecedent.get();
  std::int16_t r = nTAB_DeplaceColonne(t, c, after == head ? nullptr : after, 1, nTAB_Separateur(table));
  if (r >= 0) vTAB_InvalideTableau(table);
  return nFEN_ResultatEntier(r < 0 ? 0 : r);
}

// The result type each sub-function starts with: a 16-bit 0, or an empty
// text.
bool PresetEntier(std::int16_t n, bool textArgument) {
  switch (n) {
    case 10: case 23: case 24: case 28: case 29: case 33: case 35: case 37: case 41:
    case 15: case 20: case 27: return true;
    case 36: return textArgument;
    default: return false;
  }
}

std::int16_t Texte(const std::string& s) {
  // The work buffer bounds every text handed back.
  char* out = pszFEN_Travail();
  std::snprintf(out, 32768, "%s", s.c_str());
  return nFEN_ResultatTexte(out);
}

}  // namespace

FEN_Objet* pstFEN_ObjetSousPoint(FEN_Objet* o, win::POINT p) {
  if (!o || (o->cEtat & OBJ_INVISIBLE)) return nullptr;
  if (o->nType != O_GROUPE) return o;
  FEN_Objet* found = o;
  for (FEN_Objet* m = o->pGroupeSuivant.get(); m && m != o; m = m->pGroupeSuivant.get()) {
    win::RECT r;
    if ((m->cEtat & OBJ_INVISIBLE) || !m->hObjet) continue;
    win::GetWindowRect(m->hObjet, &r);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) found = m;
  }
  return found;
}

std::int16_t nFEN_CodeTouche(const char* name, std::uint16_t modifiers) {
  static const struct {
    const char* name;
    std::int16_t alone, ctrl;
  } kNoms[] = {
      {"BAC", 119, -1}, {"DEL", 117, -1}, {"INS", 118, -1}, {"TAB", 120, -1}, {"HOM", 63, 69}, {"END", 64, 70},
      {"UP", 65, 71},   {"FLH", 65, 71},  {"DOW", 66, 72},  {"FLB", 66, 72},  {"RIG", 67, 73}, {"FLD", 67, 73},
      {"LEF", 68, 74},  {"FLG", 68, 74},  {"PGU", 75, 77},  {"PGD", 76, 78},
  };
  for (const auto& k : kNoms)
    if (std::strcmp(name, k.name) == 0) return modifiers ? ((modifiers & 2) ? k.ctrl : -1) : k.alone;
  if (name[0] != 'F' || !std::isdigit(static_cast<unsigned char>(name[1]))) return -1;
  int n = std::atoi(name + 1);
  if (n < 1 || n > 12) return -1;
  if (!(modifiers & 1)) return n == 10 ? -1 : static_cast<std::int16_t>(36 + n);
  if (n == 4) return 62;
  return static_cast<std::int16_t>(48 + n - (n > 4 ? 1 : 0));
}

std::int16_t nFEN_CodeRaccourci(const char* key, std::uint16_t modifiers) {
  if (std::strcmp(key, "+") == 0) return 105;
  if (std::strcmp(key, "-") == 0) return 106;
  if (key[0] && !key[1]) {
    if (!modifiers) return -1;
    auto ch = static_cast<unsigned char>(key[0]);
    // The keyboard's numbers: Alt with a character its mnemonic, Ctrl
    // with a letter from 79, with a digit from 107.
    if (modifiers & 1) return static_cast<std::int16_t>(0x2000 | ch);
    return static_cast<std::int16_t>(ch + (std::isalpha(ch) ? 14 : 59));
  }
  return nFEN_CodeTouche(key, modifiers);
}

std::int16_t bFEN_TacheExiste(win::HINSTANCE instance) {
  win::TASKENTRY te{};
  te.dwSize = sizeof te;
  for (bool t = win::TaskFirst(&te); t; t = win::TaskNext(&te))
    if (te.hInst == instance) return 1;
  return 0;
}

void vFEN_InitInfo() { *g = InfoGlobals{}; }

void vFEN_LibereCaptures() {
  for (win::HBITMAP& c : g->hCaptures)
    if (c) {
      win::DeleteObject(c);
      c = 0;
    }
}

std::int16_t nFEN_InfoObjet() {
  char name[256] = {};
  std::int16_t a = 1;
  if (bFEN_ArgumentTexte(1)) {
    pszFEN_Argument(1, name, 255);
    for (char* p = name; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    a = 2;
  }
  const std::int16_t n = nFEN_ArgumentEntier(a, -1), x = static_cast<std::int16_t>(a + 1);
  const bool texte = bFEN_ArgumentTexte(x) != 0, present = nFEN_NbArguments() >= x;
  if (PresetEntier(n, texte)) nFEN_ResultatEntier(0);
  else nFEN_ResultatTexte("");

  // A data file's record: the name is the file's, no object's.
  if (n == 31 || n == 32) {
    win::FARPTR buffer = 0;
    std::uint16_t size = 0;
    if (!name[0] || !bQF_BufferEnregistrement(name, &buffer, &size)) return 0;
    return n == 31 ? nFEN_ResultatLong(static_cast<std::int32_t>(buffer)) : Texte(std::to_string(size));
  }
  Cible c;
  if (name[0]) {
    if (std::strncmp(name, "F:", 2) == 0) {
      c.w = pstFEN_ChercheFenetre(name + 2);
    } else {
      FEN_Contexte* in = nullptr;
      c.o = pstFEN_ResoudNom(name, &in);
      if (!c.o) c.w = pstFEN_ChercheFenetre(name);
    }
    if (c.w && !c.w->hFenetre) c.w = pstFEN_ContexteCourant();
    if (!c.o && !c.w) {
      nFEN_ChampInconnu(name);
      return FEN_ETAT_ERREUR;
    }
  }
  FEN_Objet* o = c.o;
  FEN_Contexte* w = c.w;
  char text[256] = {};
  switch (n) {
    case 0: case 1:
      if (o && o->nType != O_TABLEAU && !Anneau(o)) return 0;
      if (o || w) return Texte(Membre(c, n == 1));
      return 0;
    case 2:
      if (o) return Texte(Colonne(o) ? Nom(TableDe(o)) : NomFenetre(o->pFenetre.get()));
      // The program's root context is no window.
      if (w) return Texte(w->pParent.get() && w->pParent->hFenetre ? NomFenetre(w->pParent.get()) : "");
      return 0;
    case 3: return o ? Texte(o->pGroupe.get() && o->pGroupe.get() != o ? Nom(o->pGroupe.get()) : "") : 0;
    case 4:
      if (!o) return 0;
      return Texte(Nom(Colonne(o) ? TableDe(o)->pOnglet.get() : o->pOnglet.get()));
    case 5: return o ? Texte(CodeType(o)) : w ? Texte("WIN") : 0;
    case 6:
      if (o) return Texte(Evenements(o->nCodes, CHG_NB_CODES, "INIENTSORMODCLILENLSOAFFPRESUI"));
      return w ? Texte(Evenements(w->nCodes, CHG_NB_CODES_FENETRE, "INFFEFPRFPEFMOD")) : 0;
    case 7: case 8:
      if (!w) return 0;
      return Texte(Enfant(w, n == 8, nFEN_ArgumentEntier(x, 0) == 1));
    case 9: case 11: return Texte(SousSouris(o ? o->pFenetre.get() : w ? w : pstFEN_ContexteCourant()));
    case 10: return Colonne(o) ? nFEN_ResultatEntier(static_cast<std::int16_t>(o->nElement + 1)) : 0;
    case 12: {
      if (!o) return 0;
      bool reach = Colonne(o) ? !(o->cEtat & OBJ_AFFICHAGE) && !(TableDe(o)->cEtat & OBJ_AFFICHAGE)
                              : !(o->wFlags2 & OBJ2_PSEUDO) && !(o->cEtat & OBJ_HORS_TAB);
      return Texte(reach ? "TAB" : "");
    }
    case 13:
      if (!o || o->nType != O_TABLEAU) return 0;
      return Texte(Nom(ColonneNumero(o, pstTAB_Description(o)->nColonneCourante)));
    case 14: return Texte(CodeEnCours());
    case 15: return o ? nFEN_ResultatEntier(static_cast<std::int16_t>(HandleDe(o, nFEN_ArgumentEntier(x, 0)))) : 0;
    case 16: return o ? nFEN_ResultatEntier(Raccourci(o, pszFEN_Argument(x, text, 255))) : 0;
    case 17: return o ? Texte(CodeGenre(o)) : 0;
    case 18: return Texte(NomDeHandle(static_cast<win::HWND>(nFEN_ArgumentEntier(x, 0))));
    case 19: {
      FEN_Contexte* in = o ? o->pFenetre.get() : w;
      return in ? Texte(Nom(in->pComboOuvert.get())) : 0;
    }
    case 20: return nFEN_ResultatEntier(static_cast<std::int16_t>(hFEN_InstanceDLL()));
    case 21: return Texte(EvenementEnCours());
    case 22: {
      // A negative delay turns the closing off, as 0 does; a delay whose
      // milliseconds pass 32 bits is the longest one, never a short one.
      std::int64_t delay = std::max<std::int64_t>(lFEN_ArgumentLong(x, 0), 0);
      vRUN_FixeFermetureAuto(delay ? 1 : 0, static_cast<std::uint32_t>(std::min<std::int64_t>(delay * 10, UINT32_MAX)));
      return 0;
    }
    case 24: return nFEN_ResultatEntier(ModeCases(pszFEN_Argument(x, text, 255)));
    case 25: return Texte(bFEN_Version4() ? "1632" : "16");
    case 26:
      if (!o || o->nType != O_TABLEAU) return 0;
      {
        std::int16_t at = nFEN_ArgumentEntier(x, 1);
        return Texte(Nom(ColonneNumero(o, static_cast<std::int16_t>((at < 1 ? 1 : at) - 1))));
      }
    case 27: {
      // The rectangle's address, a 32-bit value, is a far pointer checked
      // against its block: a number of another type copies nothing.
      if (cFEN_TypeArgument(x) != TYP_LONG) return 0;
      const auto* r = static_cast<const win::RECT*>(win::PtrFromFar(static_cast<win::FARPTR>(lFEN_ArgumentLong(x, 0)),
                                                                     sizeof(win::RECT)));
      if (!r) return 0;
      win::RECT copy;
      std::memcpy(&copy, r, sizeof copy);
      return nFEN_ResultatEntier(static_cast<std::int16_t>(Capture(copy, nFEN_ArgumentEntier(static_cast<std::int16_t>(x + 1), 0) != 0)));
    }
    case 28: return nFEN_ResultatEntier(Supprime(static_cast<win::HBITMAP>(nFEN_ArgumentEntier(x, 0))));
    case 29: {
      auto first = static_cast<win::HBITMAP>(nFEN_ArgumentEntier(x, 0));
      auto y = static_cast<std::int16_t>(x + 1);
      // A 32-bit number is a colour; a handle (a capture's answer is a
      // 16-bit one) is a bitmap when it names one.
      const bool colour = cFEN_TypeArgument(y) == TYP_LONG;
      std::int32_t value = lFEN_ArgumentLong(y, 0);
      win::BITMAP probe;
      auto second = static_cast<win::HBITMAP>(value);
      if (!colour && value == static_cast<std::int16_t>(value) && Bitmap(second, &probe))
        return nFEN_ResultatEntier(Compare(first, second));
      win::HBITMAP plain = Uni(first, static_cast<std::uint32_t>(value));
      std::int16_t same = Compare(first, plain);
      if (plain) win::DeleteObject(plain);
      return nFEN_ResultatEntier(same);
    }
    case 30: {
      std::int16_t width = nFEN_ArgumentEntier(x, 0), height = nFEN_ArgumentEntier(static_cast<std::int16_t>(x + 1), 0);
      auto allowed = [](std::int16_t v) { return v == 640 || v == 800 || v == 1024 || v == 1280; };
      if (allowed(width) && allowed(height)) vFEN_FixeResolution(width, height);
      return Texte(std::to_string(height));
    }
    case 33: {
      if (!o || o->nType != O_TABLEAU) return 0;
      TAB_Tableau* t = pstTAB_Description(o);
      std::uint16_t flags = t->wFlags;
      bool was = (flags & TAB_COMPTE_FICHIER) != 0;
      t->wFlags = nFEN_ArgumentEntier(x, 0) == 1 ? flags | TAB_COMPTE_FICHIER
                                                : static_cast<std::uint16_t>(flags & ~TAB_COMPTE_FICHIER);
      return nFEN_ResultatEntier(was ? 1 : 0);
    }
    case 34: return o ? Bulle(o, x, texte) : 0;
    case 35: return Colonne(o) ? Visibilite(o, x, present) : 0;
    case 36: return Colonne(o) ? Place(o, x, texte) : 0;
    case 37:
      if (!o || (o->nType != O_TABLEAU && !Colonne(o))) return 0;
      return nFEN_ResultatEntier(Options(o, nFEN_ArgumentEntier(x, 0), present));
    case 39: return o && o->nType == O_TABLEAU ? Texte(ColonnesTri(pstTAB_Description(o))) : 0;
    case 41: {
      const FEN_Objet* tab = o ? o->pOnglet.get() : nullptr;
      if (!tab || tab->nType != O_ONGLET95) return 0;
      return nFEN_ResultatEntier(static_cast<std::int16_t>(o->stEntete.nPage + 1));
    }
    case 40: {
      if (nFEN_ArgumentEntier(x, 0) == 1) return Texte(Modules());
      std::string out;
      win::EnumWindows(Fenetres, reinterpret_cast<win::LPARAM>(&out));
      return Texte(out);
    }
    default: return 0;
  }
}

}  // namespace kv
