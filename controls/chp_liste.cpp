// Lists: creation, the LISTE procedure, the drawing of elements, the
// notifications and the field operations.
#include "controls/chp_liste.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_lien.h"
#include "controls/chp_procedures.h"
#include "controls/lst_couleur.h"
#include "core/cmd.h"
#include "core/msg.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vazovar/gdi_libelle.h"
#include "win/codepage.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/keyboard.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/text.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_HEAP = 1075, MSG_INCOHERENTE = 1088;
constexpr std::uint16_t NOM_LIBELLE = 2656, NOM_LISTE = 2661;
constexpr std::int16_t TAILLE_FIXE = 2;        // the attribute part's fixed word: its colour count
constexpr std::size_t TEXTE_MAX = 600;         // the longest text searched or read by cells
constexpr char DROITE = 4;                     // a cell beginning with it is right-aligned
constexpr std::int16_t SELECTION_CHANGEE = -3; // the user changed it while the button was down
constexpr int MARGE = 2;                       // text inset of a cell

// A list message in the form of the build (16-bit numbers given).
constexpr fen::UINT LB(win::UINT m) { return win::crack::ListMessage(m - win::WM_USER); }

CHP_DescListe* Desc(const FEN_Objet* o) { return pCHP_Description<CHP_DescListe>(o); }
LST_StockElements* Stock(const FEN_Objet* o) { return &Desc(o)->stStock; }
bool Multiple(const FEN_Objet* o) { return (Desc(o)->cFlags & CHP_LISTE_MULTIPLE) != 0; }

win::LRESULT Lb(const FEN_Objet* o, win::UINT m, fen::WPARAM w = 0, win::LPARAM l = 0) {
  return o->hControle ? fen::Envoie(o->hControle, LB(m), w, l) : win::LB_ERR;
}
std::int16_t Nombre(const FEN_Objet* o) {
  win::LRESULT n = Lb(o, win::LB_GETCOUNT);
  return n < 0 ? std::int16_t{0} : static_cast<std::int16_t>(n);
}
bool Existe(const FEN_Objet* o, std::int16_t i) { return i >= 0 && i < Nombre(o); }
LST_RefElement Reference(const FEN_Objet* o, std::int16_t i) {
  win::LRESULT r = Lb(o, win::LB_GETITEMDATA, static_cast<fen::WPARAM>(i));
  return r == win::LB_ERR ? 0 : static_cast<LST_RefElement>(r);
}
const char* TexteElement(const FEN_Objet* o, std::int16_t i) {
  const char* t = Existe(o, i) ? pszLST_TexteElement(Stock(o), Reference(o, i)) : nullptr;
  return t ? t : "";
}
bool Choisi(const FEN_Objet* o, std::int16_t i) { return Lb(o, win::LB_GETSEL, static_cast<fen::WPARAM>(i)) > 0; }

// The n-th selected element (0-based), -1 for none.
std::int16_t Selectionne(const FEN_Objet* o, std::int16_t n) {
  if (!Multiple(o)) {
    win::LRESULT cur = Lb(o, win::LB_GETCURSEL);
    return n <= 0 && cur >= 0 ? static_cast<std::int16_t>(cur) : std::int16_t{-1};
  }
  std::int16_t count = Nombre(o);
  for (std::int16_t i = 0; i < count; ++i)
    if (Choisi(o, i) && n-- <= 0) return i;
  return -1;
}

void Choisit(const FEN_Objet* o, std::int16_t i, bool on) {
  if (Multiple(o)) Lb(o, win::LB_SETSEL, on ? 1 : 0, i);
  else Lb(o, win::LB_SETCURSEL, static_cast<fen::WPARAM>(on ? i : -1));
}
void ToutDeselectionne(const FEN_Objet* o) {
  if (Multiple(o)) Lb(o, win::LB_SETSEL, 0, -1);
  else Lb(o, win::LB_SETCURSEL, static_cast<fen::WPARAM>(-1));
}

bool Refuse(CHP_Operation* op) {
  op->wControle |= CHP_REFUSE;
  return false;
}

// --- results ---

void Entier(std::int16_t v, std::int16_t host) {
  if (host) vINS_ResultatEntier(v);
  else nCHP_ResultatEntier(v);
}

// A read: into the buffer (3, 4), to the host as the element's number and
// content, or as the built-in's text.
void Texte(const CHP_Operation* op, std::int16_t index, const char* text, std::int16_t host) {
  std::size_t n = strnlen(text, 32767);
  if (op->nCode == CHP_TEXTE || op->nCode == CHP_BRUT) {
    if (auto* out = static_cast<char*>(win::PtrFromFar(op->lpValeur, static_cast<std::uint32_t>(n + 1)))) {
      std::memcpy(out, text, n);
      out[n] = 0;
    } else if (auto* one = static_cast<char*>(win::PtrFromFar(op->lpValeur, 1))) {
      one[0] = 0;
    }
  } else if (host) {
    char number[8];
    std::snprintf(number, sizeof number, "%d", index < 0 ? -1 : index + 1);
    vINS_ResultatNumeroContenu(number, text);
  } else {
    nCHP_ResultatTexte(text, static_cast<std::uint16_t>(n));
  }
}

// The element's number (from 1, -1 for none) with its content to the host,
// or as the built-in's integer.
void Numero(const FEN_Objet* o, std::int16_t index, std::int16_t host) {
  if (!host) {
    nCHP_ResultatEntier(index < 0 ? std::int16_t{-1} : static_cast<std::int16_t>(index + 1));
    return;
  }
  CHP_Operation op{};
  op.nCode = CHP_LIT;
  Texte(&op, index, index < 0 ? "" : TexteElement(o, index), host);
}

const char* Valeur(const CHP_Operation* op) {
  const char* v = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 1));
  return v ? v : "";
}

// --- elements ---

void Supprime(FEN_Objet* o, std::int16_t i) {
  LST_RefElement ref = Reference(o, i);
  Lb(o, win::LB_DELETESTRING, static_cast<fen::WPARAM>(i));
  if (ref) bLST_SupprimeElement(Stock(o), ref);
}

void Vide(FEN_Objet* o) {
  Lb(o, win::LB_RESETCONTENT);
  LST_StockElements* s = Stock(o);
  vLST_LibereStock(s);
  bLST_InitStock(s, LST_REMPLISSAGE_ATTRIBUTS, TAILLE_FIXE);
}

// Replaces element i: deleted and inserted again at its place, its
// selection kept.
void Remplace(FEN_Objet* o, std::int16_t i, const char* text) {
  bool selected = Choisi(o, i);
  Supprime(o, i);
  std::int16_t at = nCHP_InsereElement(o, text, i, 0);
  if (at >= 0 && selected) Choisit(o, at, true);
}

// Each line of the value (split at LF, a CR before it dropped) added in
// turn; false when one was refused.
bool AjouteLignes(FEN_Objet* o, const char* value) {
  bool all = true;
  // Each line is copied out: the value may lie in a buffer that code run
  // by a binding of the list's messages writes over.
  char small[256];
  std::string large;
  for (const char* p = value;;) {
    const char* end = std::strchr(p, '\n');
    std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (n && p[n - 1] == '\r') --n;
    const char* line = small;
    if (n < sizeof small) {
      std::memcpy(small, p, n);
      small[n] = 0;
    } else {
      large.assign(p, n);
      line = large.c_str();
    }
    if (nCHP_InsereElement(o, line, 0, 1) < 0) all = false;
    if (!end) return all;
    p = end + 1;
  }
}

// A list bound to its data file takes the linked item of each record;
// a single-selection list then selects the first.
void RemplitDuFichier(FEN_Objet* o) {
  const auto* d = pCHP_Description<CHP_DescListe>(o);
  std::string lines;
  if (!d->bLie || nCHP_ValeursDuFichier(o, &lines) <= 0) return;
  AjouteLignes(o, lines.c_str());
  if (!Multiple(o)) Choisit(o, 0, true);
}

std::string Minuscules(const char* text) {
  std::string s(text, strnlen(text, TEXTE_MAX));
  if (!s.empty()) win::AnsiLowerBuff(s.data(), static_cast<win::UINT>(s.size()));
  return s;
}

// The search of operation 31: equal texts (else, in a second pass, an
// element holding the text followed by blanks only), or with `prefix` an
// element that begins with the text; both without case.
std::int16_t Cherche(const FEN_Objet* o, const char* text, std::int16_t start, bool prefix) {
  std::string wanted = Minuscules(text);
  std::int16_t count = Nombre(o);
  if (start < 0) start = 0;
  for (std::int16_t i = start; i < count; ++i) {
    std::string e = Minuscules(TexteElement(o, i));
    if (prefix ? e.compare(0, wanted.size(), wanted) == 0 : e == wanted) return i;
  }
  if (prefix) return -1;
  std::string trimmed = wanted.substr(0, wanted.find_last_not_of(' ') + 1);
  for (std::int16_t i = start; i < count; ++i) {
    std::string e = Minuscules(TexteElement(o, i));
    if (e.compare(0, trimmed.size(), trimmed) == 0 && e.find_first_not_of(' ', trimmed.size()) == std::string::npos)
      return i;
  }
  return -1;
}

// The indices of operations 21 to 23: the index list, or the one index.
std::string Indices(const CHP_Operation* op) {
  std::string out;
  if (!(op->wOptions & CHP_OPT_INDICES)) {
    out.append(reinterpret_cast<const char*>(&op->nIndice), 2);
    return out;
  }
  std::int16_t n = op->nIndice > 0 ? op->nIndice : std::int16_t{0};
  if (const auto* p = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 2u * static_cast<std::uint32_t>(n))))
    out.assign(p, 2u * static_cast<std::size_t>(n));
  return out;
}

// Operations 21 to 23 on the given indices: -1 is the current element.
void Selection(FEN_Objet* o, CHP_Operation* op, bool on) {
  std::string list = Indices(op);
  for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
    std::int16_t i;
    std::memcpy(&i, list.data() + k, 2);
    if (i == -1) i = static_cast<std::int16_t>(Lb(o, win::LB_GETCARETINDEX));
    if (!Existe(o, i)) {
      Refuse(op);
      continue;
    }
    if (!Multiple(o)) {
      if (on) Choisit(o, i, true);
      else ToutDeselectionne(o);
      return;
    }
    Choisit(o, i, on);
  }
}

// The column layout from the first element: each cell as wide as its
// characters (a leading 4 not counted) in capitals of the list's font;
// the last cell, and one that would not fit, takes the rest.
void Disposition(FEN_Objet* o, const char* text) {
  CHP_DescListe* d = Desc(o);
  if (d->nCellules || !text || !o->hControle) return;
  win::RECT client;
  win::GetClientRect(o->hControle, &client);
  const GDI_Police* font = d->pPoliceZone.get();
  int e = font ? nGDI_LargeurTexte(font, "E") : 7;
  int left = client.right - client.left;
  std::uint16_t right = 0;
  std::uint8_t n = 0;
  for (const char* p = text; n < CHP_LISTE_CELLULES;) {
    const char* tab = std::strchr(p, '\t');
    std::size_t length = tab ? static_cast<std::size_t>(tab - p) : std::strlen(p);
    if (length && p[0] == DROITE) {
      right = static_cast<std::uint16_t>(right | (1u << n));
      --length;
    }
    int width = static_cast<int>(length) * e;
    if (!tab || width >= left || n == CHP_LISTE_CELLULES - 1) {
      d->nLargeurs[n++] = static_cast<std::int16_t>(left > 0 ? left : 0);
      break;
    }
    d->nLargeurs[n++] = static_cast<std::int16_t>(width);
    left -= width;
    p = tab + 1;
  }
  d->nCellules = n;
  d->wDroite = right;
}

// The caption's STATIC over the rectangle, with its text.
std::int32_t Libelle(FEN_Contexte* w, FEN_Objet* o) {
  CHP_CreeCtrl p{CHP_CTRL_STATIC, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::SS_LEFT | win::SS_NOPREFIX, NOM_LIBELLE, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h >= 0)
    if (const char* text = static_cast<const char*>(win::PtrFromFar(Desc(o)->lpTexte))) win::SetWindowText(o->hObjet, text);
  return h;
}

FEN_Objet* Echec(FEN_Contexte* w, FEN_Objet* o) {
  vRUN_DetruitObjet(w, o);
  nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_LISTE)});
  return nullptr;
}

// The zone's colours, the window's where the style gave none.
void Couleurs(FEN_Objet* o, const CHP_CouleursZone& zone) {
  GDI_Fond back = zone.stFond;
  GDI_Couleur text = zone.stTexte;
  if (!back.cPresent && !back.cCode && !back.dwRgb) back = GDI_Fond{0, static_cast<std::uint8_t>(win::COLOR_WINDOW + 1), 1};
  if (!text.cCode && !text.dwRgb) text = GDI_Couleur{0, static_cast<std::uint8_t>(win::COLOR_WINDOWTEXT + 1)};
  nGDI_FixeCouleurs(&o->stCouleurs, &back, &text);
}

// --- the procedure ---

bool Clavier(fen::UINT m) {
  return m == win::WM_KEYDOWN || m == win::WM_KEYUP || m == win::WM_CHAR || m == win::WM_SYSKEYDOWN ||
         m == win::WM_SYSKEYUP || m == win::WM_SYSCHAR;
}

// A click: the list becomes the window's pending click, its selection
// before the click kept.
void Clic(FEN_Contexte* w, FEN_Objet* o) {
  w->pClicEnAttente = o;
  o->nSelection = Multiple(o) ? SELECTION_CHANGEE : Selectionne(o, 0);
}

bool Liste(win::HWND, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  if (m == LB(win::LB_ADDSTRING) || m == LB(win::LB_INSERTSTRING)) {
    Disposition(o, reinterpret_cast<const char*>(l));
    return false;
  }
  switch (m) {
    case win::WM_SETFOCUS:
      bCHP_TraitePriseFocus(w, o);
      return false;
    case win::WM_MOUSEMOVE:
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    case win::WM_LBUTTONDOWN:
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      Clic(w, o);
      return false;
    case win::WM_LBUTTONDBLCLK:
      Clic(w, o);
      return false;
    case win::WM_LBUTTONUP:
      if (o->nSelection == SELECTION_CHANGEE && !Multiple(o)) {
        o->nSelection = Selectionne(o, 0);
        nCHP_SignaleModif(o);
      }
      return false;
    case win::WM_NCRBUTTONDOWN: case win::WM_RBUTTONDOWN: case win::WM_RBUTTONDBLCLK:
      nCHP_PosteValidation(w, o, 1);
      return false;
    default:
      if (Clavier(m) && bCHP_TraiteClavier(w, o, o->hControle, m, wp)) {
        *out = 0;
        return true;
      }
      return false;
  }
}

}  // namespace

FEN_Objet* pstCHP_CreeListe(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescListe*>(description);
  if (d->nLignes <= 0 && rect->bottom - rect->top < 0) {
    nMSG_Erreur(MSG_INCOHERENTE);
    return nullptr;
  }
  FEN_Objet* o = pstCHP_AlloueObjet(O_LISTE, rect, d, sizeof *d, w, offsetof(CHP_DescListe, lpTexte), &d->stCadre);
  if (!o) return nullptr;
  CHP_DescListe* b = Desc(o);
  o->cEtat = b->cEtat;
  o->cTaille = b->cTaille;
  o->nHauteurElement = b->nHauteurElement;
  Couleurs(o, b->stCouleurs[0]);
  if (!bCHP_AjouteRaccourci(o, b->wRaccourci, 0)) return Echec(w, o);
  if (!bLST_InitStock(&b->stStock, LST_REMPLISSAGE_ATTRIBUTS, TAILLE_FIXE)) return Echec(w, o);
  bool system = bCHP_CadreSysteme(&b->stCadre) != 0;
  if (!system) o->wFlags |= OBJ_CADRE_PROPRE;
  std::int32_t caption = Libelle(w, o);
  if (caption < 0) return nullptr;
  b = Desc(o);
  std::uint32_t style = dwCHP_StyleControle(o) | win::LBS_NOTIFY | win::LBS_OWNERDRAWFIXED | win::LBS_NOINTEGRALHEIGHT |
                        win::LBS_HASSTRINGS;
  if (b->cFlags & CHP_LISTE_VSCROLL) style |= win::WS_VSCROLL;
  if (b->cFlags & CHP_LISTE_HSCROLL) style |= win::WS_HSCROLL;
  if (b->cFlags & CHP_LISTE_MULTIPLE) style |= win::LBS_MULTIPLESEL | win::LBS_EXTENDEDSEL;
  if (b->cFlags & CHP_LISTE_TRI) style |= win::LBS_SORT;
  if (b->nColonnes > 1) style |= win::LBS_MULTICOLUMN;
  if (system && (b->cFlags & (CHP_LISTE_VSCROLL | CHP_LISTE_HSCROLL))) style |= win::WS_BORDER;
  std::int16_t zw = static_cast<std::int16_t>(b->rcZone.right - b->rcZone.left);
  std::int16_t zh = static_cast<std::int16_t>(b->rcZone.bottom - b->rcZone.top);
  // The list's id is its caption's handle.
  CHP_CreeCtrl p{CHP_CTRL_LISTE, static_cast<std::uint16_t>(caption), static_cast<std::int16_t>(o->nX + b->rcZone.left),
                 static_cast<std::int16_t>(o->nY + b->rcZone.top), zw, zh, style, NOM_LISTE, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  win::SetWindowPos(o->hControle, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  b = Desc(o);
  if (const GDI_Police* font = b->pPoliceZone.get()) fen::Envoie(o->hControle, win::WM_SETFONT, hGDI_Police(font), 0);
  if (b->nHauteurElement > 0) Lb(o, win::LB_SETITEMHEIGHT, 0, b->nHauteurElement);
  if (b->nColonnes > 1) Lb(o, win::LB_SETCOLUMNWIDTH, static_cast<fen::WPARAM>(zw / b->nColonnes));
  return o;
}

void vCHP_LibereListe(FEN_Objet* o) {
  CHP_DescListe* d = Desc(o);
  vGDI_LiberePolice(d->pPoliceLibelle.get());
  vGDI_LiberePolice(d->pPoliceZone.get());
  vLST_LibereStock(&d->stStock);
}

std::int16_t nCHP_InsereElement(FEN_Objet* o, const char* text, std::int16_t index, std::int16_t atEnd) {
  LST_StockElements* s = Stock(o);
  // The codes that begin the text become the element's whole-row colours.
  LST_Couleur row{0, 0, LST_LIGNE, 0, 0};
  const char* plain = pszLST_ApresCouleurs(text, &row);
  LST_RefElement ref = lLST_AjouteElement(s, plain, &row, plain != text ? 1 : 0);
  if (!ref) return -1;
  auto lp = reinterpret_cast<win::LPARAM>(plain);
  win::LRESULT at = atEnd || !Existe(o, index) ? Lb(o, win::LB_ADDSTRING, 0, lp)
                                               : Lb(o, win::LB_INSERTSTRING, static_cast<fen::WPARAM>(index), lp);
  if (at < 0) {
    bLST_SupprimeElement(Stock(o), ref);
    return -1;
  }
  // The list paints what it was given at the next pump, when the element
  // holds its reference.
  Lb(o, win::LB_SETITEMDATA, static_cast<fen::WPARAM>(at), static_cast<win::LPARAM>(ref));
  return static_cast<std::int16_t>(at);
}

void vCHP_DebutListeIndices(CHP_Operation* op, void* buffer) {
  op->lpValeur = win::FarFromPtr(buffer);
  op->nIndice = 0;
  op->wOptions |= CHP_OPT_INDICES;
}

std::int16_t lCHP_AjouteIndice(CHP_Operation* op, std::int16_t index, std::int16_t room) {
  if (op->nIndice >= room) return 0;
  auto* list = static_cast<char*>(win::PtrFromFar(op->lpValeur, 2u * static_cast<std::uint32_t>(op->nIndice + 1)));
  if (!list) return 0;
  std::memcpy(list + 2 * op->nIndice, &index, 2);
  ++op->nIndice;
  return 1;
}

std::int16_t nCHP_ManipListe(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  if (o->wFlags & OBJ_LISTE_TABLE) return 3;
  std::int16_t i = op->nIndice;
  switch (op->nCode) {
    case CHP_AFFECTE:
      // Bound to a text, the element of that text is selected (none when
      // none has it); with an index, the element is replaced; else the
      // value is the number of the element to select (below 1: none).
      if (bCHP_AffectationParValeur(o, op)) {
        ToutDeselectionne(o);
        if (std::int16_t at = Cherche(o, Valeur(op), 0, false); at >= 0) {
          op->nIndice = at;
          op->wOptions = static_cast<std::uint16_t>(op->wOptions & ~CHP_OPT_INDICES);
          Selection(o, op, true);
        }
        return 3;
      }
      if (i >= 0) {
        op->nCode = CHP_MODIFIE;
        return nCHP_ManipListe(o, op, host);
      }
      if (std::int16_t n = static_cast<std::int16_t>(std::atoi(Valeur(op))); n >= 1) {
        op->nIndice = static_cast<std::int16_t>(n - 1);
        op->wOptions = static_cast<std::uint16_t>(op->wOptions & ~CHP_OPT_INDICES);
        Selection(o, op, true);
      } else {
        ToutDeselectionne(o);
      }
      return 3;
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      std::int16_t at = i < 0 ? Selectionne(o, 0) : i;
      Texte(op, Existe(o, at) ? at : std::int16_t{-1}, TexteElement(o, at), host);
      return 3;
    }
    case CHP_MODIFIE: {
      std::int16_t at = i < 0 ? Selectionne(o, 0) : i;
      if (Existe(o, at)) Remplace(o, at, Valeur(op));
      else nCHP_InsereElement(o, Valeur(op), 0, 1);
      return 3;
    }
    case CHP_AJOUTE: {
      bool all = AjouteLignes(o, Valeur(op));
      if (!host && !(op->wOptions & (0x08 | CHP_OPT_PROPRIETE))) nCHP_ResultatEntier(all ? 1 : 0);
      return 3;
    }
    case CHP_INSERE: {
      std::int16_t at = i < 0 && !Multiple(o) ? Selectionne(o, 0) : i;
      bool done = nCHP_InsereElement(o, Valeur(op), at, !Existe(o, at)) >= 0;
      if (!host) nCHP_ResultatEntier(done ? 1 : 0);
      return 3;
    }
    case CHP_SUPPRIME:
      if (i >= 0) {
        if (Existe(o, i)) Supprime(o, i);
        else Refuse(op);
        return 3;
      }
      for (std::int16_t k = static_cast<std::int16_t>(Nombre(o) - 1); k >= 0; --k)
        if (Multiple(o) ? Choisi(o, k) : k == Selectionne(o, 0)) Supprime(o, k);
      return 3;
    case CHP_VIDE:
      Vide(o);
      return 3;
    case CHP_POSITION:
      if (i >= 0) {
        if (Existe(o, i)) Lb(o, win::LB_SETTOPINDEX, static_cast<fen::WPARAM>(i));
        else Refuse(op);
        return 3;
      }
      Entier(Nombre(o) ? static_cast<std::int16_t>(Lb(o, win::LB_GETTOPINDEX) + 1) : std::int16_t{-1}, host);
      return 3;
    case CHP_SELECTION:
      Numero(o, Selectionne(o, i < 0 ? std::int16_t{0} : i), host);
      return 3;
    case 21: case 22:
      if (op->nCode == 22 && !(op->wOptions & CHP_OPT_INDICES) && i < 0 && Multiple(o)) Lb(o, win::LB_SETSEL, 1, -1);
      else Selection(o, op, true);
      return 3;
    case 23:
      if (Multiple(o)) Selection(o, op, false);
      else ToutDeselectionne(o);
      return 3;
    case 24: case CHP_CACHE:
      ToutDeselectionne(o);
      return 3;
    case CHP_CHERCHE: {
      std::int16_t at = Cherche(o, Valeur(op), op->nDebut, (op->wOptions & CHP_OPT_PREFIXE) != 0);
      Entier(at < 0 ? std::int16_t{-1} : static_cast<std::int16_t>(at + 1), host);
      return 3;
    }
    case CHP_COMPTE:
      Entier(Nombre(o), host);
      return 3;
    case CHP_RAZ:
      // The initial contents are not in the window description: a reset
      // that refills empties the list, or fills it again from its file.
      if (op->wOptions & CHP_OPT_RAZ) {
        Vide(o);
        RemplitDuFichier(o);
      } else {
        ToutDeselectionne(o);
        Lb(o, win::LB_SETTOPINDEX, 0);
      }
      return 3;
    case CHP_REMPLIT:
      // Only a bound list has contents to fill with; another keeps its own.
      if (Desc(o)->bLie) {
        if (op->wOptions & CHP_OPT_RAZ) Vide(o);
        RemplitDuFichier(o);
      }
      return 3;
    case CHP_LIBELLE: {
      char caption[256] = {};
      if (o->hObjet) win::GetWindowText(o->hObjet, caption, sizeof caption);
      if (host) vINS_ResultatTexteLong(caption, 0);
      else Texte(op, -1, caption, 0);
      return 3;
    }
    default:
      return 0;
  }
}

std::int16_t nCHP_DessineListe(const void* item) {
  const auto* di = static_cast<const win::DRAWITEMSTRUCT*>(item);
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = di ? pstFEN_ObjetDeHandleGlobal(di->hwndItem, &w) : nullptr;
  if (!o || o->nType != O_LISTE) return 0;
  win::HDC dc = di->hDC;
  win::RECT r = di->rcItem;
  if (di->itemID == 0xFFFF || di->itemAction == win::ODA_FOCUS) {
    if (di->itemState & win::ODS_FOCUS || di->itemAction == win::ODA_FOCUS) win::DrawFocusRect(dc, &r);
    return 1;
  }
  const CHP_DescListe* d = Desc(o);
  LST_RefElement ref = di->itemData;
  const char* text = pszLST_TexteElement(&d->stStock, ref);
  std::uint32_t back = o->stCouleurs.dwFond, fore = o->stCouleurs.dwTexte;
  if (di->itemState & win::ODS_SELECTED) {
    const CHP_CouleursZone& sel = d->stCouleurs[1];
    bool own = sel.stFond.cPresent || sel.stFond.cCode || sel.stFond.dwRgb;
    back = own ? lDES_CouleurSys2(&sel.stFond) : win::GetSysColor(win::COLOR_HIGHLIGHT);
    fore = own ? lDES_CouleurSys(&sel.stTexte) : win::GetSysColor(win::COLOR_HIGHLIGHTTEXT);
  } else if (LST_Couleur e{}; bLST_AttributColonne(&d->stStock, ref, LST_LIGNE, &e)) {
    if (e.cFlags & LST_COUL_FOND) back = dwLST_CouleurDessin(e.dwFond, true);
    if (e.cFlags & LST_COUL_TEXTE) fore = dwLST_CouleurDessin(e.dwTexte, false);
  }
  if (o->cEtat & OBJ_GRISE) fore = win::GetSysColor(win::COLOR_GRAYTEXT);
  win::FillRect(dc, &r, hGDI_BrosseUnie(back));
  const GDI_Police* font = d->pPoliceZone.get();
  win::HGDIOBJ old = win::SelectObject(dc, font ? hGDI_Police(font) : hGDI_PoliceDefaut());
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, fore);
  int cells = d->nCellules ? d->nCellules : 1;
  int x = r.left;
  const char* p = text ? text : "";
  for (int c = 0; c < cells && p; ++c) {
    const char* tab = std::strchr(p, '\t');
    std::size_t length = tab ? static_cast<std::size_t>(tab - p) : strnlen(p, TEXTE_MAX);
    const char* s = p;
    if (length && s[0] == DROITE) {
      ++s;
      --length;
    }
    int width = d->nCellules ? d->nLargeurs[c] : r.right - r.left;
    int end = c == cells - 1 ? r.right : std::min<int>(x + width, r.right);
    win::RECT cell{static_cast<std::int16_t>(x + MARGE), r.top, static_cast<std::int16_t>(end - MARGE), r.bottom};
    win::UINT format = win::DT_NOPREFIX | win::DT_SINGLELINE | win::DT_VCENTER;
    if (d->wDroite & (1u << c)) format |= win::DT_RIGHT;
    if (cell.right > cell.left) {
      // A cell with codes is drawn by the caption renderer; a '&' of data stays text.
      const std::string part(s, length);
      if (bGDI_LibelleRiche(part.c_str(), 0))
        nGDI_DessineLibelleAligne(w, dc, part.c_str(), cell, static_cast<std::int32_t>(fore), GDI_COUL_TRANSPARENT,
                                  (format & win::DT_RIGHT) ? GDI_ALIGNE_DROITE : 0, GDI_LIB_DESSINE,
                                  pstGDI_ImagesCellules(w));
      else
        win::DrawText(dc, s, static_cast<int>(length), &cell, format);
    }
    x = end;
    p = tab ? tab + 1 : nullptr;
  }
  win::SelectObject(dc, old);
  if (di->itemState & win::ODS_FOCUS) win::DrawFocusRect(dc, &r);
  return 1;
}

void vCHP_NotifListe(FEN_Contexte* w, FEN_Objet* o, std::uint16_t code) {
  if (code == win::LBN_SELCHANGE) {
    // While the button is down the change is noted; its release signals it.
    if (win::GetKeyState(win::VK_LBUTTON) < 0 && !Multiple(o)) {
      o->nSelection = SELECTION_CHANGEE;
      return;
    }
    nCHP_SignaleModif(o);
  } else if (code == win::LBN_DBLCLK) {
    bEVE_PosteEvenement(w, EVE_LIEN2, o);
  }
}

}  // namespace kv

KV_EXPORT win::LRESULT LRUN_TRAITELISTE(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_LISTE, kv::Liste, h, m, wp, l);
}
