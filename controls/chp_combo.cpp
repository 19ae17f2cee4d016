// Combo boxes: creation, the drop-down's height, the drawing of their
// elements, their notifications, and their two control procedures.
#include "controls/chp_combo.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_procedures.h"
#include "controls/tab_combo.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/text.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_HEAP = 1075;
constexpr std::uint16_t NOM_COMBO = 2662;
constexpr std::int16_t LIGNES_MIN = 5;      // rows of a drop-down given its row count
constexpr std::int16_t LIGNES_DEFAUT = 8;   // rows of one given none
constexpr win::UINT ID_EDIT = 1001;         // the edit part's id in its combo

// One-shot state kept between two messages: PourLaListe sets it on WM_KEYDOWN and clears it on the
// WM_CHAR that follows.
struct ComboGlobals {
  std::int16_t bFermeture;   // Enter or Escape closed an open list: its character goes nowhere else
};
win::PerClient<ComboGlobals> g(KvSegment());

// The CB_ constants become offsets from WM_USER, from which ComboMessage gives the number to send.
// Plain window messages such as WM_SETFONT must not pass here: they go through fen::Envoie
// directly.
fen::UINT CB(win::UINT m) { return win::crack::ComboMessage(m - win::WM_USER); }
win::LRESULT Envoie(win::HWND h, win::UINT m, fen::WPARAM w = 0, win::LPARAM l = 0) {
  return fen::Envoie(h, CB(m), w, l);
}

// The pointer leads into the record's block, so it must be fetched again after whatever can move
// that block, as CopieContenu can.
CHP_DescCombo* Desc(const FEN_Objet* o) { return pCHP_Description<CHP_DescCombo>(o); }

// Rows asked for are raised to the minimum: 3 gives 5, 12 stays 12, and 0 or a negative count
// gives 8.
std::int16_t Lignes(const CHP_DescCombo* b) {
  std::int16_t asked = b->nLignes;
  return asked > 0 ? std::max(asked, LIGNES_MIN) : LIGNES_DEFAUT;
}

// The mark is read by setting it to 0 and putting the answer back at once, so its value is
// unchanged on return.
bool Interne() {
  std::int16_t on = bCHP_ChangementInterne(0);
  bCHP_ChangementInterne(on);
  return on != 0;
}

// The initial elements go behind the caption, in the record's own block
// (which may move); the description is re-pointed at the copy.
bool CopieContenu(FEN_Contexte* w, FEN_Objet** object) {
  auto* b = Desc(*object);
  const char* contents = static_cast<const char*>(win::PtrFromFar(b->lpContenu));
  if (!contents) return true;
  // Contents beyond 32767 bytes are cut here; the copy gets its own terminator below.
  std::size_t n = strnlen(contents, 32767);
  const char* caption = static_cast<const char*>(win::PtrFromFar(b->lpTexte));
  // The copy starts just past the caption's terminator: with the caption "Ville" that is 6 bytes
  // after the description, without a caption 1 byte.
  std::size_t at = sizeof(CHP_DescCombo) + (caption ? std::strlen(caption) + 1 : 1);
  // The limit keeps the total within 16 bits, so the cast to the size type loses nothing. After a
  // successful growth b may point to the old block and must not be used.
  if (at + n + 1 > 0xFFF0 || !lCHP_AgranditObjet(object, static_cast<std::uint16_t>(at + n + 1))) {
    vRUN_DetruitObjet(w, *object);
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_COMBO)});
    return false;
  }
  char* tail = reinterpret_cast<char*>((*object)->pDesc.get()) + at;
  std::memcpy(tail, contents, n);
  tail[n] = 0;
  Desc(*object)->lpContenu = win::FarFromPtr(tail);
  return true;
}

// CHP_COMBO_LISTE wins over CHP_COMBO_SIMPLE, and neither flag gives a drop-down with an edit
// part. CBS_HASSTRINGS is left out, so Windows keeps one item data value per element and the texts
// have to come from the store.
std::uint32_t Style(const FEN_Objet* o, const CHP_DescCombo* b) {
  std::uint32_t s = dwCHP_StyleControle(o) | win::CBS_OWNERDRAWFIXED;
  if (b->wFlags & CHP_COMBO_LISTE) s |= win::CBS_DROPDOWNLIST;
  else if (b->wFlags & CHP_COMBO_SIMPLE) s |= win::CBS_SIMPLE;
  else s |= win::CBS_DROPDOWN;
  if (b->wFlags & CHP_COMBO_AUTOH) s |= win::CBS_AUTOHSCROLL;
  if (b->wFlags & CHP_COMBO_VSCROLL) s |= win::WS_VSCROLL;
  return s;
}

// The edit part shows the selected element (the Windows list has no texts).
void MontreSelection(FEN_Objet* o) {
  if (!o->hPartie) return;
  char text[256];
  if (!bCHP_TexteElement(stCHP_ElementsCombo(o), nCHP_SelectionCombo(o), text, sizeof text)) return;
  vCHP_TexteEditCombo(o, text);
  // The whole text is selected, so the next character typed replaces it.
  fen::FixeSelection(o->hPartie, 0, -1);
}

// GetKeyState sets the high bit for a pressed key, which makes the result negative.
bool BoutonGaucheEnfonce() { return win::GetKeyState(win::VK_LBUTTON) < 0; }

// A choice the user made: made known once.
void Choix(FEN_Objet* o) {
  std::int16_t now = nCHP_SelectionCombo(o);
  // The record follows the list even when nothing is signalled; the description's nSelection holds
  // the choice last made known, and the next test compares with that one.
  o->nSelection = now;
  CHP_DescCombo* b = Desc(o);
  if (now < 0 || now == b->nSelection) return;
  // Noted before the signal, so a second notification of the same choice stops at the test above.
  // Going from 2 to 4 by key, CBN_SELCHANGE stores 4 and signals; a later CBN_CLOSEUP finds 4
  // again and returns.
  b->nSelection = now;
  MontreSelection(o);
  nCHP_SignaleModif(o);
}

// Typing in the edit part, not the runtime's own showing of an element.
bool Frappe(FEN_Objet* o) {
  if (Interne()) return false;
  char text[256] = {}, shown[256] = {};
  win::GetWindowText(o->hPartie, text, sizeof text);
  std::int16_t now = nCHP_SelectionCombo(o);
  // With no element selected, a change of the text counts as typing whatever it leaves; with one
  // selected, the text must be non-empty and differ from the element's.
  if (now < 0) return true;
  bCHP_TexteElement(stCHP_ElementsCombo(o), now, shown, sizeof shown);
  return text[0] && std::strcmp(text, shown) != 0;
}

bool Clavier(fen::UINT m) {
  return m == win::WM_KEYDOWN || m == win::WM_KEYUP || m == win::WM_CHAR || m == win::WM_SYSKEYDOWN ||
         m == win::WM_SYSKEYUP || m == win::WM_SYSCHAR;
}
bool DroitBouton(fen::UINT m) { return m == win::WM_RBUTTONDOWN || m == win::WM_RBUTTONDBLCLK; }

// Keys the open list takes for itself: Enter and Escape close it, and the
// character they make then closes nothing else (nor moves the focus on).
bool PourLaListe(const FEN_Objet* o, fen::UINT m, fen::WPARAM wp) {
  bool closing = wp == win::VK_RETURN || wp == win::VK_ESCAPE;
  // By the time the character arrives the list is already closed, so its state can no longer tell
  // whom the key was for: the flag set on WM_KEYDOWN does, once.
  if (m == win::WM_CHAR && g->bFermeture && closing) {
    g->bFermeture = 0;
    return true;
  }
  // The question goes to the combo window even when the key reached the edit part, since the list
  // belongs to the combo.
  if (m != win::WM_KEYDOWN || !closing || !o->hControle || !Envoie(o->hControle, win::CB_GETDROPPEDSTATE)) return false;
  g->bFermeture = 1;
  return true;
}

// The order of the tests matters: a key the open list wants must be set aside before
// bCHP_TraiteClavier could take Enter as a validation or Escape as a cancel. False lets the
// message go on to the window's class.
bool Touches(win::HWND h, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LRESULT* out) {
  if (!Clavier(m) || PourLaListe(o, m, wp) || !bCHP_TraiteClavier(w, o, h, m, wp)) return false;
  *out = 0;
  return true;
}

// Each half is read as a signed 16-bit number, so a point left of or above the window stays
// negative: 0xFFFE gives -2, not 65534.
win::POINT Point(win::LPARAM l) {
  return win::POINT{static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l))),
                    static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l)))};
}

// A character typed on a drop-down list: the next element after the
// selected one (going round once) whose text, past its blanks, begins with
// it, case-blind; -1 none.
std::int16_t ElementDeLettre(FEN_Objet* o, unsigned char c) {
  const CHP_Elements e = stCHP_ElementsCombo(o);
  std::int16_t n = nCHP_NombreElements(e), from = nCHP_SelectionCombo(o);
  auto up = [](unsigned char x) { return std::toupper(x); };
  for (std::int16_t k = 1; k <= n; ++k) {
    // Adding n keeps the index valid when nothing is selected: from -1, k = 1 gives element 0.
    // With n = 4 and element 2 selected the order is 3, 0, 1, then 2 itself. An empty list skips
    // the loop, so there is no division by zero.
    auto i = static_cast<std::int16_t>((from + k + n) % n);
    char text[256];
    bCHP_TexteElement(e, i, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || static_cast<unsigned char>(*p) == 0xA0) ++p;
    if (*p && up(static_cast<unsigned char>(*p)) == up(c)) return i;
  }
  return -1;
}

// Stands in for the list's own search by letter, which has no texts to look at. Combos with an
// edit part and control characters below 0x20 are left alone; a printable character is consumed
// even when no element matches.
bool Lettre(FEN_Objet* o, fen::UINT m, fen::WPARAM wp, win::LRESULT* out) {
  if (m != win::WM_CHAR || o->hPartie || wp < 0x20 || wp > 0xFF) return false;
  std::int16_t i = ElementDeLettre(o, static_cast<unsigned char>(wp));
  if (i >= 0 && i != nCHP_SelectionCombo(o)) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so Choix has to be called here for the choice to be
    // made known.
    Envoie(o->hControle, win::CB_SETCURSEL, static_cast<fen::WPARAM>(i));
    Choix(o);
  }
  *out = 0;
  return true;
}

bool Combo(win::HWND h, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  switch (m) {
    case win::WM_SETFOCUS:
      // wp is the window losing the focus. When the focus comes back from the combo's own edit
      // part it has not entered the field anew, so it is not handled again.
      if (!o->hPartie || static_cast<win::HWND>(wp) != o->hPartie) bCHP_TraitePriseFocus(w, o);
      return false;
    case win::WM_LBUTTONDOWN:
      // The height is set before the class sees the press, since that press may open the list.
      lCHP_AjusteHauteurCombo(h, o);
      vCHP_NoteClicSouris(w, Point(l));
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    case win::WM_MOUSEMOVE:
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    default:
      if (win::crack::IsCtlColor(static_cast<win::UINT>(m)) && o->hPartie) {
        // The edit part on the combo's own colours, painted opaque.
        win::crack::CtlColor cc = win::crack::GetCtlColor(static_cast<win::UINT>(m), wp, l);
        // Without a background brush of its own the combo leaves the colours to the class.
        if (cc.control == o->hPartie && o->stCouleurs.hFond) {
          win::SetBkMode(cc.dc, win::OPAQUE);
          win::SetTextColor(cc.dc, o->stCouleurs.dwTexte);
          win::SetBkColor(cc.dc, o->stCouleurs.dwFond);
          *out = o->stCouleurs.hFond;
          return true;
        }
      }
      // The right press posts its validation and is not consumed: neither test below takes a mouse
      // message.
      if (DroitBouton(m)) nCHP_PosteValidation(w, o, 1);
      // These keys can open the list or move in it, so its height is brought up to date before the
      // class handles them.
      if (m == win::WM_KEYDOWN && (wp == win::VK_F4 || wp == win::VK_DOWN || wp == win::VK_UP))
        lCHP_AjusteHauteurCombo(h, o);
      return Touches(h, o, w, m, wp, out) || Lettre(o, m, wp, out);
  }
}

bool EditCombo(win::HWND h, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM,
               win::LRESULT* out) {
  switch (m) {
    case win::WM_SETFOCUS:
      // A focus handed down by the combo is skipped: the combo has already dealt with it in its
      // own WM_SETFOCUS. Coming from another window straight to the edit part, it is handled here.
      if (static_cast<win::HWND>(wp) != o->hControle) bCHP_TraitePriseFocus(w, o);
      return false;
    case win::WM_MOUSEMOVE: case win::WM_LBUTTONDOWN:
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    default:
      if (DroitBouton(m)) nCHP_PosteValidation(w, o, 1);
      // The height is that of the combo window, not of the edit part h that received the key.
      if (m == win::WM_KEYDOWN && o->hControle) lCHP_AjusteHauteurCombo(o->hControle, o);
      return Touches(h, o, w, m, wp, out);
  }
}

}  // namespace

std::int16_t nCHP_SelectionCombo(const FEN_Objet* o) {
  return o->hControle ? static_cast<std::int16_t>(Envoie(o->hControle, win::CB_GETCURSEL)) : std::int16_t{-1};
}

// SetWindowText makes the edit part notify its change before it returns, so the mark must surround
// the call. The previous setting is put back rather than 0, so a caller that had already set it
// keeps it.
void vCHP_TexteEditCombo(FEN_Objet* o, const char* text) {
  if (!o->hPartie) return;
  std::int16_t old = bCHP_ChangementInterne(1);
  win::SetWindowText(o->hPartie, text);
  bCHP_ChangementInterne(old);
}

bool bCHP_CopieContenuCombo(FEN_Contexte* w, FEN_Objet** object) { return CopieContenu(w, object); }

// The store's address lies inside the record's block, so the result must not be kept across a
// growth of that block.
CHP_Elements stCHP_ElementsCombo(FEN_Objet* o) { return CHP_Elements{o->hControle, &Desc(o)->stStock, true}; }

// The order counts: the contents are copied while the block may still move, then the store is made
// ready, then the caption's static and the combo are created. A null answer means that a step
// failed.
FEN_Objet* pstCHP_CreeCombo(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescCombo*>(description);
  FEN_Objet* o = pstCHP_AlloueObjet(O_COMBO, rect, d, sizeof *d, w, offsetof(CHP_DescCombo, lpTexte), &d->stCadre);
  if (!o) return nullptr;
  CHP_DescCombo* b = Desc(o);
  o->cEtat = b->cEtat;
  o->cTaille = static_cast<std::uint8_t>(b->cTaille & 0x44);
  o->nSelection = -1;
  vCHP_CouleursZone(o, b->stCouleurs[0]);
  // CopieContenu may replace o itself, hence the description fetched again just after; when it
  // fails it has already destroyed the record.
  if (!bCHP_AjouteRaccourci(o, b->wRaccourci, 0) || !CopieContenu(w, &o)) return nullptr;
  b = Desc(o);
  b->nSelection = -1;
  // Zero differs from any real row count, which is at least 1, so the call to
  // lCHP_AjusteHauteurCombo at the end is sure to size the window.
  b->nLignesFaites = 0;
  if (!bLST_InitStock(&b->stStock, LST_REMPLISSAGE, 0)) {
    vRUN_DetruitObjet(w, o);
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_COMBO)});
    return nullptr;
  }
  if (nCHP_CreeLegende(o, 0) < 0) return nullptr;
  b = Desc(o);
  if (const auto* caption = static_cast<const char*>(win::PtrFromFar(b->lpTexte)))
    win::SetWindowText(o->hObjet, caption);
  const GDI_Police* font = b->pPoliceZone.get();
  std::int16_t line = font ? nGDI_HauteurLigne(font) : std::int16_t{13};
  win::RECT z = b->rcZone;
  // The height given to Windows includes the opened list. A simple combo fills its object from the
  // zone's top to the bottom; another gets its rows plus two lines, so 8 rows of 13 make 130.
  std::int16_t width = static_cast<std::int16_t>(z.right - z.left);
  std::int16_t height = static_cast<std::int16_t>((b->wFlags & CHP_COMBO_SIMPLE) ? o->nHauteur - z.top
                                                                                 : (Lignes(b) + 2) * line);
  CHP_CreeCtrl p{CHP_CTRL_COMBO, nCHP_NouvelId(w), static_cast<std::int16_t>(o->nX + z.left),
                 static_cast<std::int16_t>(o->nY + z.top), width, height, Style(o, b), NOM_COMBO, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  // The combo lies over its caption's static and must stay above it to be seen and clicked.
  win::SetWindowPos(o->hControle, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  if (font) fen::Envoie(o->hControle, win::WM_SETFONT, hGDI_Police(font), 0);
  // nCHP_MesureElement finds no record while the window is being created and answers 14; the real
  // line height is set here, and kept in the record for later measures.
  Envoie(o->hControle, win::CB_SETITEMHEIGHT, 0, line);
  o->nHauteurElement = line;
  if (!(b->wFlags & CHP_COMBO_LISTE)) {
    win::HWND edit = win::GetDlgItem(o->hControle, static_cast<int>(ID_EDIT));
    if (edit) {
      o->hPartie = edit;
      o->wFlags |= OBJ_COMBO_SAISIE;
      // The edit part's handle is tied to the same record as the combo's, so messages reaching
      // either window find the one object.
      if (!bRUN_EnregistreHandle(edit, o)) return nullptr;
      vCHP_SousClasseEditCombo(edit);
    }
  }
  lCHP_AjusteHauteurCombo(o->hControle, o);
  return o;
}

std::int32_t lCHP_AjusteHauteurCombo(win::HWND combo, FEN_Objet* o) {
  if (!o || o->nType != O_COMBO || !combo) return 0;
  CHP_DescCombo* b = Desc(o);
  // A simple combo's list is always shown, so the height given at creation stays.
  if (b->wFlags & CHP_COMBO_SIMPLE) return 0;
  // The element count is held between 1 and the configured rows: with 8 rows, 0 elements give 1, 3
  // give 3 and 20 give 8.
  std::int16_t rows = std::max<std::int16_t>(1, std::min(nCHP_NombreElements(stCHP_ElementsCombo(o)), Lignes(b)));
  if (rows == b->nLignesFaites) return rows;
  b->nLignesFaites = rows;
  win::RECT r;
  win::GetWindowRect(combo, &r);
  // Index -1 asks for the height of the closed combo's face, index 0 for that of a list element.
  auto face = static_cast<std::int16_t>(Envoie(combo, win::CB_GETITEMHEIGHT, static_cast<fen::WPARAM>(-1)));
  auto item = static_cast<std::int16_t>(Envoie(combo, win::CB_GETITEMHEIGHT, 0));
  // One row is added to those shown: 3 rows of 13 under a face of 15 make 15 + 4 * 13 = 67. The
  // width is kept.
  win::SetWindowPos(combo, 0, 0, 0, r.right - r.left, face + (rows + 1) * item,
                    win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_NOACTIVATE);
  return rows;
}

void vCHP_SelectionneCombo(FEN_Objet* o, std::int16_t index) {
  if (!o->hControle) return;
  std::int16_t old = bCHP_ChangementInterne(1);
  Envoie(o->hControle, win::CB_SETCURSEL, static_cast<fen::WPARAM>(index));
  bCHP_ChangementInterne(old);
  // The index is read back, so the records hold what the list really took, not what was asked.
  index = nCHP_SelectionCombo(o);
  if (index >= 0) MontreSelection(o);
  o->nSelection = index;
  // Also noted as made known: if the user then picks this same element, Choix finds no difference
  // and signals nothing.
  Desc(o)->nSelection = index;
}

std::int16_t nCHP_DessineElementCombo(const void* item) {
  const auto* d = static_cast<const win::DRAWITEMSTRUCT*>(item);
  // A combo column's drop-down is a list box.
  if (!d || (d->CtlType != win::ODT_COMBOBOX && d->CtlType != win::ODT_LISTBOX)) return 0;
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(d->hwndItem, &w);
  if (!o || o->nType != O_COMBO) return 0;
  const CHP_DescCombo* b = Desc(o);
  win::RECT r = d->rcItem;
  bool selected = (d->itemState & win::ODS_SELECTED) != 0;
  bool disabled = (d->itemState & win::ODS_DISABLED) != 0;
  // A combo column's list takes the colours of the cell it opened from.
  const bool cell = bTAB_EstColonneCombo(o);
  const TAB_CouleursCellule colours = cell ? stTAB_CouleursListeCombo(o) : TAB_CouleursCellule{};
  // The selection's colour comes first, then the cell's for a column's list, then the combo's own
  // brush, and the system's window colour last.
  win::HBRUSH back = selected ? hGDI_BrosseUnie(win::GetSysColor(win::COLOR_HIGHLIGHT))
                     : cell   ? hGDI_BrosseUnie(colours.dwFond)
                     : o->stCouleurs.hFond ? o->stCouleurs.hFond
                                           : hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
  win::FillRect(d->hDC, &r, back);
  char text[256] = {};
  // An itemID of -1 means no element, as on the face of a combo with nothing selected: the text
  // stays empty while the background is still painted. The item data is the element's reference in
  // the store.
  if (static_cast<std::int16_t>(d->itemID) >= 0) lLST_CopieTexteElement(&b->stStock, d->itemData, text, sizeof text);
  const GDI_Police* font = b->pPoliceZone.get();
  win::HGDIOBJ old = win::SelectObject(d->hDC, font ? hGDI_Police(font) : hGDI_PoliceDefaut());
  win::SetBkMode(d->hDC, win::TRANSPARENT);
  // Being disabled outranks being selected for the text, unlike for the background.
  win::SetTextColor(d->hDC, disabled   ? win::GetSysColor(win::COLOR_GRAYTEXT)
                             : selected ? win::GetSysColor(win::COLOR_HIGHLIGHTTEXT)
                             : cell     ? win::COLORREF{colours.dwTexte}
                                        : win::COLORREF{o->stCouleurs.dwTexte});
  win::RECT t = r;
  // The margin is taken on a copy, so the focus rectangle below still follows the full element.
  t.left = static_cast<std::int16_t>(t.left + 2);
  win::DrawText(d->hDC, text, -1, &t, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
  // The caller's font goes back into the device context, which is not ours to leave changed.
  win::SelectObject(d->hDC, old);
  if (d->itemState & win::ODS_FOCUS) win::DrawFocusRect(d->hDC, &r);
  return 1;
}

std::int16_t nCHP_NotifCombo(FEN_Contexte* w, FEN_Objet* o, std::uint16_t code) {
  // A combo column's list is a list box: its notifications are not these.
  if (!o || o->nType != O_COMBO || o->bDansTableau) return 0;
  switch (code) {
    case win::CBN_SELCHANGE:
      MontreSelection(o);
      // While the left button is down the element is shown but not made known: that is left to
      // CBN_CLOSEUP. A move made with the keys is made known at once.
      if (!BoutonGaucheEnfonce()) Choix(o);
      return 1;
    case win::CBN_CLOSEUP:
      Choix(o);
      return 1;
    case win::CBN_EDITCHANGE:
      if (!Frappe(o)) return 1;
      // What is typed is the value: choosing an element again is a change.
      Desc(o)->nSelection = -1;
      nCHP_SignaleModif(o);
      return 1;
    case win::CBN_EDITUPDATE:
      // This comes before the changed text is displayed. The record forgets its element here,
      // while the one last made known is left to CBN_EDITCHANGE.
      if (!Interne()) o->nSelection = -1;
      return 1;
    case win::CBN_DBLCLK:
      return bEVE_PosteEvenement(w, EVE_LIEN2, o);
    case win::CBN_DROPDOWN:
      lCHP_AjusteHauteurCombo(o->hControle, o);
      return 1;
    default:
      return 0;
  }
}

void vCHP_FermeListesCombos(FEN_Contexte* w) {
  FEN_Objet* head = w ? w->pTete.get() : nullptr;
  // The objects form a ring closed by the head, which is not examined itself: the walk starts
  // after it and stops on coming back to it, or at a null link. A null window does nothing.
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get())
    if (o->nType == O_COMBO && !o->bDansTableau && o->hControle && Envoie(o->hControle, win::CB_GETDROPPEDSTATE))
      Envoie(o->hControle, win::CB_SHOWDROPDOWN, 0);
}

// Frees what the description refers to, the two fonts and the store, but not the record's block.
void vCHP_LibereCombo(FEN_Objet* o) {
  CHP_DescCombo* b = Desc(o);
  vGDI_LiberePolice(b->pPoliceLibelle.get());
  vGDI_LiberePolice(b->pPoliceZone.get());
  vLST_LibereStock(&b->stStock);
}

}  // namespace kv

// The kind passed on is the one under which pfnCHP_ProcedureClasse keeps the COMBOBOX class's own
// procedure.
KV_EXPORT win::LRESULT LRUN_TRAITECOMBO(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_COMBO, kv::Combo, h, m, wp, l);
}

// The edit part has a kind of its own, because the procedure saved for it is that of its own class
// and not the combo's.
KV_EXPORT win::LRESULT LRUN_TRAITEEDITCOMBO(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_EDIT_COMBO, kv::EditCombo, h, m, wp, l);
}
