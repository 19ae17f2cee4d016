// The table control: its records, creation, end and release, and its rows.
#include "controls/tab_controle.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_ligne.h"
#include "controls/tab_style.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/controls.h"
#include "win/memory.h"
#include "win/scroll.h"
#include "win/syscolor.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_HEAP = 1075, MSG_TABLE_VIDE = 1411;
constexpr std::uint16_t NOM_TABLE = 2653, NOM_ASCENSEUR = 2660, NOM_LISTE = 2661;
constexpr std::int16_t BARRE = 17;         // scroll-bar thickness
constexpr std::int16_t HORS_VUE = -1000;   // where hidden parts are parked
constexpr std::int16_t MARGE = 1;          // the table's frame
constexpr std::int16_t LARGEUR_LISTE = 100;

const TAB_SourceFichier* gSource = nullptr;  // the browse machine, per process

// The object record lying right after the table's in memory is the head of the ring of its column
// objects, so the table and its head must stay adjacent.
FEN_Objet* TeteColonnes(FEN_Objet* table) { return table + 1; }

// The captions "", " " and "  " are none.
win::FARPTR Caption(win::FARPTR fp) {
  // The pointer comes back as given, without a copy: the text has to outlive the column record
  // that refers to it.
  const char* text = static_cast<const char*>(win::PtrFromFar(fp));
  if (!text || !std::strcmp(text, "") || !std::strcmp(text, " ") || !std::strcmp(text, "  ")) return 0;
  return fp;
}
win::FARPTR Legende(const FEN_Objet* column) {
  const auto* d = pCHP_Description<CHP_DescSaisie>(column);
  return d ? Caption(d->lpTexte) : 0;
}
win::FARPTR LegendeCombo(const FEN_Objet* column) {
  const auto* d = pCHP_Description<CHP_DescCombo>(column);
  return d ? Caption(d->lpTexte) : 0;
}

std::uint16_t Format(std::uint16_t align) {
  // Right is tested before centre, so a column with both bits gets 0x806. With neither it gets
  // 0x804, which combo columns use through Format(0).
  return align & DES_DROITE ? 0x806 : align & DES_CENTRE ? 0x805 : 0x804;
}

const GDI_Police* Police(win::FARPTR fp) { return static_cast<const GDI_Police*>(win::PtrFromFar(fp, sizeof(GDI_Police))); }

// The row area inside the frame: header at the top, row selectors at the
// left, the vertical bar's room at the right; a table of a built-in look
// takes its margins from its aspect, whose top margin holds the caption
// band and the header.
void PlaceLignes(FEN_Objet* o, TAB_Tableau* t) {
  // The row selectors are as wide as the header is high. Without a header one pixel is left in
  // their place.
  std::int16_t selector = (t->wFlags & TAB_SANS_ENTETE) ? std::int16_t{1} : std::int16_t{t->cHauteurEntete};
  // cSansBandeau removes only the band at the top; the selectors at the left keep their width.
  std::int16_t header = (t->wFlags & TAB_SANS_ENTETE) || t->cSansBandeau ? std::int16_t{0} : std::int16_t{t->cHauteurEntete};
  TAB_Placement m{MARGE, static_cast<std::int16_t>(MARGE + header), MARGE, MARGE};
  if (const TAB_Aspect* a = pstTAB_Aspect(t)) m = a->stMarges;
  // A table 300 wide with a header height of 18 and margins of 1 has 300 - 1 - 1 - 18 - 17 = 263
  // pixels of rows, from 19 to 282. The bar follows up to 299, then the frame. TAB_SANS_VERTICAL
  // gives back 16 of the bar's 17 pixels.
  std::int16_t width = static_cast<std::int16_t>(o->nLargeur + ((t->wFlags & TAB_SANS_VERTICAL) ? 16 : 0) - m.nGauche -
                                                 m.nDroite - selector - BARRE);
  std::int16_t height = static_cast<std::int16_t>(o->nHauteur - m.nHaut - m.nBas);
  win::RECT r{static_cast<std::int16_t>(m.nGauche + selector), m.nHaut, 0, 0};
  // A table too small for its margins gets an empty row area, never one with its edges crossed.
  r.right = static_cast<std::int16_t>(r.left + (width > 0 ? width : 0));
  r.bottom = static_cast<std::int16_t>(r.top + (height > 0 ? height : 0));
  t->rcLignes = r;
  t->nLargeurLignes = static_cast<std::int16_t>(r.right - r.left);
  t->nHauteurLignes = static_cast<std::int16_t>(r.bottom - r.top);
}

// The table's caption, or one of its columns', is more than blanks.
bool Legendes(const TAB_Tableau* t) {
  const char* caption = static_cast<const char*>(win::PtrFromFar(t->lpLibelle));
  if (caption && caption[std::strspn(caption, " ")]) return true;
  // Column captions have already passed through Caption, so a non-zero pointer is a real text. The
  // columns must therefore be filled in before this is called.
  for (std::int16_t i = 0; i < t->nColonnes; ++i)
    if (pTAB_Colonne(t, i)->lpLibelle) return true;
  return false;
}

// Neither the table nor a column has a caption: the band above the rows
// closes up (a table's own aspect keeps only its frame's width there).
void FermeBandeau(FEN_Objet* o, TAB_Tableau* t) {
  // Set before PlaceLignes runs again, since that is where the header's height is left out.
  t->cSansBandeau = 1;
  // The const is cast away on the table's private copy of the aspect, made by pstTAB_CreeTableau,
  // so other tables of the same look keep their margins.
  if (auto* a = const_cast<TAB_Aspect*>(pstTAB_Aspect(t))) {
    a->stMarges.nHaut = a->stMarges.nBas;
    t->stLibelle.nHaut = t->stLibelle.nBas = a->stMarges.nHaut;
  }
  PlaceLignes(o, t);
}

// Makes one part of the table with an identifier of its own and answers 0 on failure; storing the
// handle is left to the caller.
win::HWND Controle(FEN_Objet* o, std::int16_t kind, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                   std::uint32_t style, std::uint16_t name) {
  CHP_CreeCtrl p{kind, nCHP_NouvelId(o->pFenetre.get()), x, y, w, h, style, name, 0};
  std::int32_t made = nCHP_CreeControle(o, &p);
  if (made < 0) return 0;
  // The parts lie over the table's own window.
  auto hwnd = static_cast<win::HWND>(made);
  // The static control is the table's own window and stays below; raising it would cover the
  // editor and the bars.
  if (kind != CHP_CTRL_STATIC)
    win::SetWindowPos(hwnd, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  return hwnd;
}

// The scroll bars, the cell editor and the hidden list, in the
// application window at the table's place.
bool CreeParties(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  win::RECT rows = t->rcLignes;
  std::uint32_t child = win::WS_CHILD;
  // Only these two bits of the table's style pass to its parts, so a hidden or disabled table gets
  // hidden or disabled bars.
  std::uint32_t shown = dwCHP_StyleControle(o) & (win::WS_VISIBLE | win::WS_DISABLED);
  bool overflow = t->wFlags & TAB_DEBORDE;
  // The bar is created even when the columns fit: it is parked out of view and disabled, so its
  // handle exists if the columns overflow later.
  std::int16_t hx = overflow ? static_cast<std::int16_t>(o->nX + rows.left - 1) : HORS_VUE;
  // One pixel wider than the rows at each end: rows from 19 to 282 give a bar from 18 to 283, over
  // the lines that border them.
  win::HWND horizontal = Controle(o, CHP_CTRL_ASCENSEUR, hx, static_cast<std::int16_t>(o->nY + rows.bottom),
                                  static_cast<std::int16_t>(t->nLargeurLignes + 2), BARRE,
                                  child | win::SBS_HORZ | (overflow ? shown : win::WS_DISABLED), NOM_ASCENSEUR);
  if (!horizontal) return false;
  // Creating a window sends messages, so the description is fetched again after each part instead
  // of being kept across the call.
  t = pstTAB_Description(o);
  t->hHorizontal = horizontal;
  bool vertical = (t->wFlags & TAB_VERTICAL) && !(t->wFlags & TAB_VERTICAL_CACHE);
  bool relief = bTAB_EnteteRelief(t);
  // With a raised header the bar starts below nTAB_HautEntete; otherwise it starts level with the
  // first row.
  std::int16_t vy = relief ? nTAB_HautEntete(t) : rows.top;
  // The extra pixel makes the vertical bar meet the horizontal one when that is shown.
  std::int16_t vh = static_cast<std::int16_t>(rows.bottom - vy + (overflow ? 1 : 0));
  win::HWND vbar = Controle(o, CHP_CTRL_ASCENSEUR, vertical ? static_cast<std::int16_t>(o->nX + rows.right) : HORS_VUE,
                            static_cast<std::int16_t>(o->nY + vy), BARRE, vh,
                            child | win::SBS_VERT | (vertical ? shown : 0), NOM_ASCENSEUR);
  if (!vbar) return false;
  t = pstTAB_Description(o);
  t->hVertical = vbar;
  // There are no rows yet, so the bar has an empty range and is disabled.
  win::SetScrollRange(vbar, win::SB_CTL, 0, 0, 0);
  win::EnableWindow(vbar, 0);
  // A first column exists: pstTAB_FinTableau has already turned away a table without any.
  const TAB_Colonne* first = pTAB_Colonne(t, 0);
  std::uint32_t edit = child | win::ES_AUTOHSCROLL | ((t->cOptionsEditeur & 0x01) ? win::ES_MULTILINE : 0) |
                       (shown & win::WS_VISIBLE);
  // The size is provisional, taken from the first column, and the editor is parked until a cell
  // needs it.
  win::HWND editor = Controle(o, CHP_CTRL_EDITEUR, HORS_VUE, static_cast<std::int16_t>(o->nY + rows.top + 2),
                              static_cast<std::int16_t>(first->nLargeur - 2), static_cast<std::int16_t>(t->cPasLigne - 2),
                              edit, NOM_TABLE);
  if (!editor) return false;
  t = pstTAB_Description(o);
  t->hEditeur = editor;
  // The editor becomes the object's control window. That is why vTAB_LibereTableau does not
  // destroy it along with the other parts.
  o->hControle = editor;
  if (const GDI_Police* f = Police(t->lpPoliceCellule)) fen::Envoie(editor, win::WM_SETFONT, hGDI_Police(f), 0);
  // A combo column's description has another type, so the length is read only from a text column.
  // A maximum of 0 means no limit of its own and becomes 0x7FFF.
  if (const FEN_Objet* c = first->pObjet.get(); c && !bTAB_EstColonneCombo(c)) {
    std::uint16_t limit = pCHP_Description<CHP_DescSaisie>(c)->nLongueurMax;
    fen::Envoie(editor, fen::EM_LIMITTEXT_, limit ? limit : 0x7FFF, 0);
  }
  // Never given WS_VISIBLE: this list serves as the index of the rows, and lTAB_RefLigneTable
  // finds no row without it.
  win::HWND list = Controle(o, CHP_CTRL_LISTE_TABLE, HORS_VUE, HORS_VUE, LARGEUR_LISTE,
                            static_cast<std::int16_t>(t->nLignesPage * t->cPasLigne + 2), child, NOM_LISTE);
  if (!list) return false;
  t = pstTAB_Description(o);
  t->hListe = list;
  return true;
}

// The element store of the rows, in a block of its own that the hidden
// list's description pointer names: 2-byte attribute parts (colours).
bool CreeStock(FEN_Objet* o) {
  auto* store = static_cast<LST_StockElements*>(pMEM_Alloue(sizeof(LST_StockElements)));
  if (!store) return false;
  // On failure the block is freed before lpDescListe names it, so vTAB_LibereTableau will not free
  // it a second time.
  if (!bLST_InitStock(store, LST_ANNEAU, 2)) {
    bMEM_Libere(store);
    return false;
  }
  // The table owns the store from here on; vTAB_LibereTableau releases its contents and then the
  // block.
  pstTAB_Description(o)->lpDescListe = win::FarFromPtr(store);
  return true;
}

// The row-colour array (one record per row of the page) and the caption
// copy behind the browse record; the first record takes the window's
// colours, both periods 1.
bool AgranditTableau(FEN_Objet** object) {
  TAB_Tableau* t = pstTAB_Description(*object);
  const char* caption = static_cast<const char*>(win::PtrFromFar(t->lpLibelle));
  std::size_t length = caption ? std::strlen(caption) : 0;
  // At least one record, because the first one is filled in below even if no row fits in the page.
  std::int16_t rows = t->nLignesPage > 0 ? t->nLignesPage : std::int16_t{1};
  std::size_t colours = sizeof(TAB_Tableau) + TAB_TAILLE_PARCOURS;
  // The block becomes the table's record, the browse record, the colours, then the caption with
  // its final zero. Five rows and "Total" take five colour records and 6 bytes.
  std::size_t text = colours + rows * sizeof(GDI_Couleurs);
  // The caption is copied out first: growing the block may move it and leave the old pointer
  // dangling.
  std::string copy(caption ? caption : "", length);
  if (!lCHP_AgranditObjet(object, static_cast<std::uint16_t>(text + length + 1))) return false;
  // Each pointer into the block (browse record, caption, colours) is worked out again from the new
  // base, as the old ones may refer to memory that has been given up.
  auto* base = (*object)->pDesc.get();
  t = pstTAB_Description(*object);
  t->lpParcours = win::FarFromPtr(base + sizeof(TAB_Tableau));
  std::memset(base + colours, 0, rows * sizeof(GDI_Couleurs));
  std::memcpy(base + text, copy.c_str(), length + 1);
  t->lpLibelle = win::FarFromPtr(base + text);
  t->lpCouleursLignes = win::FarFromPtr(base + colours);
  GDI_Couleurs first{};
  first.stFond = GDI_Fond{0, win::COLOR_WINDOW + 1, 1};
  first.stTexte = GDI_Couleur{0, win::COLOR_WINDOWTEXT + 1};
  std::memcpy(base + colours, &first, sizeof first);
  t->nPeriodeFond = t->nPeriodeTexte = 1;
  return true;
}

// The handle leaves the window's records before the window is destroyed, so no entry remains for a
// dead window. IsWindow covers a part already destroyed with its parent.
void Libere(FEN_Contexte* w, win::HWND h) {
  if (!h) return;
  vFEN_RetireHandleObjet(w, h);
  if (win::IsWindow(h)) win::DestroyWindow(h);
}

}  // namespace

// Only the pointer is kept, so the source must live as long as tables may use it.
void vTAB_FixeSourceFichier(const TAB_SourceFichier* source) { gSource = source; }
const TAB_SourceFichier* pstTAB_SourceFichier() { return gSource; }

TAB_Tableau* pstTAB_Description(const FEN_Objet* table) { return pCHP_Description<TAB_Tableau>(table); }

FEN_Objet* pstTAB_TableDe(FEN_Objet* o) {
  if (!o) return nullptr;
  if (o->nType == O_TABLEAU) return o;
  // The owner's type is checked as well, so a column with another kind of owner gets null instead
  // of being read as part of a table.
  FEN_Objet* owner = o->bDansTableau ? o->pProprio.get() : nullptr;
  return owner && owner->nType == O_TABLEAU ? owner : nullptr;
}

LST_StockElements* pstTAB_Stock(const TAB_Tableau* t) {
  return static_cast<LST_StockElements*>(win::PtrFromFar(t->lpDescListe, sizeof(LST_StockElements)));
}

TAB_Colonne* pstTAB_ColonneDe(const TAB_Tableau* t, const FEN_Objet* column) {
  if (!column || !column->bDansTableau) return nullptr;
  TAB_Colonne* c = pTAB_Colonne(t, column->nElement);
  // The number alone could match a column of another table, so the record must also point back to
  // this same object.
  return c && c->pObjet == column ? c : nullptr;
}

std::int16_t nTAB_Separateur(const FEN_Objet* table) { return nTAB_LargeurSeparateur(pstTAB_Description(table), 1); }

LST_RefElement lTAB_RefLigneTable(const TAB_Tableau* t, std::int16_t row) {
  // Answers 0 before the hidden list is created and again once vTAB_LibereTableau has cleared its
  // handle; callers take 0 as no row.
  if (row < 0 || !t->hListe) return 0;
  return lTAB_RefLigne(t->hListe, row);
}

const char* pszTAB_Ligne(const TAB_Tableau* t, std::int16_t row) {
  LST_RefElement ref = lTAB_RefLigneTable(t, row);
  const LST_StockElements* store = pstTAB_Stock(t);
  const char* text = ref && store ? pszLST_TexteElement(store, ref) : nullptr;
  // Never null, so the text can go straight to the cell functions.
  return text ? text : "";
}

FEN_Objet* pstTAB_CreeTableau(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<TAB_Tableau*>(description);
  // The shared fonts are written into the caller's description, which is then copied into the
  // table. The table holds them until vTAB_LibereTableau, and the failure path below gives them
  // back.
  d->lpPoliceCellule = win::FarFromPtr(pstGDI_PartagePolice(Police(d->lpPoliceCellule)));
  d->lpPoliceEntete = win::FarFromPtr(pstGDI_PartagePolice(Police(d->lpPoliceEntete)));
  d->lpPoliceLibelle = win::FarFromPtr(pstGDI_PartagePolice(Police(d->lpPoliceLibelle)));
  // The aspect a built-in look names is the table's own copy.
  TAB_Aspect* aspect = nullptr;
  if (const TAB_Aspect* given = pstTAB_Aspect(d)) {
    aspect = static_cast<TAB_Aspect*>(pMEM_Alloue(sizeof(TAB_Aspect)));
    if (aspect) std::memcpy(aspect, given, sizeof *aspect);
  }
  // If the copy could not be allocated the pointer becomes null, and the table goes on without its
  // built-in look.
  d->lpAspect = win::FarFromPtr(aspect);
  // Zeroed beyond the copied record, so the browse record behind it starts empty.
  std::uint8_t block[sizeof(TAB_Tableau) + TAB_TAILLE_PARCOURS] = {};
  std::memcpy(block, d, sizeof *d);
  FEN_Objet* o = pstCHP_AlloueObjet(O_TABLEAU, rect, block, sizeof block, w, offsetof(TAB_Tableau, lpLibelle), nullptr);
  if (!o) {
    vGDI_LiberePolice(Police(d->lpPoliceCellule));
    vGDI_LiberePolice(Police(d->lpPoliceEntete));
    vGDI_LiberePolice(Police(d->lpPoliceLibelle));
    if (aspect) bMEM_Libere(aspect);
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_TABLE)});
    return nullptr;
  }
  o->wFlags |= OBJ_CADRE_PROPRE;
  TAB_Tableau* t = pstTAB_Description(o);
  // The browse record follows the table's in the same block. AgranditTableau sets this pointer
  // again when the block grows.
  t->lpParcours = win::FarFromPtr(reinterpret_cast<std::uint8_t*>(t) + sizeof(TAB_Tableau));
  // The table's image list (before anything can free the table): every
  // picture its cells name loaded once, kept until the table goes.
  std::memset(t->cListeImages, 0, sizeof t->cListeImages);
  GDI_ContexteLibelle* images = pstTAB_ListeImages(o);
  images->wFlags = GDI_LIB_CACHE | GDI_LIB_GARDE;
  // A failure here is not fatal: with the flags cleared the table carries on without its image
  // cache.
  if (!bRUN_InitListeImages(images, 0, nullptr, 0)) images->wFlags = 0;
  if (!t->cModeLigne) t->cModeLigne = 3;
  o->cEtat = t->cEtatInitial;
  if (!bCHP_AjouteRaccourci(o, t->wRaccourci, 0)) {
    vRUN_DetruitObjet(w, o);
    return nullptr;
  }
  t->n263 = 0;
  // -1 stands for no row in this and the three row fields below; a table that takes the focus gets
  // row 0 in pstTAB_FinTableau.
  t->n267 = -1;
  t->nLigneDemandee = -1;
  t->nLigneCourante = -1;
  t->nLigneManip = -1;
  const char* caption = static_cast<const char*>(win::PtrFromFar(t->lpLibelle));
  // The final zero is counted: "abc" gives 4, and a missing caption gives 1.
  t->nLongueurLibelle = static_cast<std::int16_t>((caption ? std::strlen(caption) : 0) + 1);
  vTAB_HauteurEntete(t);
  GDI_Fond fond{0, win::COLOR_WINDOW + 1, 1};
  GDI_Couleur texte{0, win::COLOR_WINDOWTEXT + 1};
  nGDI_FixeCouleurs(&o->stCouleurs, &fond, &texte);
  // Clipped by its siblings: the cell editor and the bars lie over it.
  if (!Controle(o, CHP_CTRL_STATIC, o->nX, o->nY, o->nLargeur, o->nHauteur, dwCHP_StyleControle(o) | win::WS_CLIPSIBLINGS,
                NOM_TABLE))
    return nullptr;
  // Set only once all has succeeded. The columns created next attach to this table until
  // pstTAB_FinTableau clears it.
  w->pTableauEnCours = o;
  return o;
}

std::int16_t nTAB_NumeroNouvelleColonne(FEN_Objet* table) {
  std::int16_t number = 0;
  FEN_Objet* head = TeteColonnes(table);
  // The count of columns present is also the next column's index, since they are numbered from 0.
  // The null test stops the walk if the ring is not closed.
  for (FEN_Objet* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get()) ++number;
  return number < TAB_NB_COLONNES_MAX ? number : std::int16_t{-1};
}

// Unlike a combo column this one gets no window: its cells are edited in the table's single
// editor.
FEN_Objet* pstTAB_CreeColonne(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescSaisie*>(description);
  FEN_Objet* table = w->pTableauEnCours.get();
  if (!table) return nullptr;
  std::int16_t number = nTAB_NumeroNouvelleColonne(table);
  if (number < 0) return nullptr;
  FEN_Objet* o = pstCHP_AlloueObjet(O_SAISIE, rect, d, sizeof *d, w, offsetof(CHP_DescSaisie, lpTexte), &d->stCadre);
  if (!o) {
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_TABLE)});
    return nullptr;
  }
  // The mask text lies in the client's short buffer until copied.
  if (!bCHP_CopieMasque(w, &o)) return nullptr;
  // Set after the mask copy, which takes the address of `o` and may replace the object.
  o->bDansTableau = 1;
  o->nElement = number;
  o->cEtat = pCHP_Description<CHP_DescSaisie>(o)->cEtat;
  o->cTaille = pCHP_Description<CHP_DescSaisie>(o)->cTaille;
  return o;
}

FEN_Objet* pstTAB_FinTableau(FEN_Contexte* w, const win::RECT*, void*, const void*) {
  FEN_Objet* o = w->pTableauEnCours.get();
  // Cleared before any check, so that on the error paths too no later column attaches to this
  // table.
  w->pTableauEnCours = nullptr;
  if (!o) return nullptr;
  TAB_Tableau* t = pstTAB_Description(o);
  vTAB_HauteurEntete(t);
  FEN_Objet* head = TeteColonnes(o);
  std::int16_t n = 0;
  for (FEN_Objet* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get()) ++n;
  // A table without columns is refused with a message and destroyed whole, which lets the code
  // after this rely on column 0.
  if (!n) {
    nMSG_Erreur(MSG_TABLE_VIDE);
    vRUN_DetruitObjetComplet(o);
    return nullptr;
  }
  // One record more than there are columns: the last is the ring head that lpTeteColonnes points
  // to.
  auto* cols = static_cast<TAB_Colonne*>(pMEM_Alloue(static_cast<std::uint16_t>((n + 1) * sizeof(TAB_Colonne))));
  if (!cols) {
    vRUN_DetruitObjetComplet(o);
    return nullptr;
  }
  t = pstTAB_Description(o);
  t->lpColonnes = win::FarFromPtr(cols);
  t->lpTeteColonnes = win::FarFromPtr(&cols[n]);
  t->nColonnes = n;
  // The row area is placed a first time here and again whenever the caption band closes up or the
  // height is trimmed below.
  PlaceLignes(o, t);
  win::HFONT font = hGDI_Police(Police(t->lpPoliceCellule));
  std::int16_t i = 0;
  for (FEN_Objet* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get(), ++i) {
    bool combo = bTAB_EstColonneCombo(c);
    TAB_Colonne col{};
    col.hPolice = font;
    col.nLargeur = c->nLargeur;
    col.cFlags = TAB_COL_SEPARATEUR;
    col.cLien = 2;
    col.pObjet = c;
    if (combo) {
      col.wFormat = Format(0);
      col.cType = O_COMBO;
      col.cOptionCellule = 1;
      col.lpLibelle = LegendeCombo(c);
      // The list takes the table's cell font and row height, so its entries match the cells it
      // opens from.
      vTAB_PrepareListeCombo(c, font, t->cPasLigne);
    } else {
      const auto* d = pCHP_Description<CHP_DescSaisie>(c);
      col.wFormat = Format(d->wAlignement);
      col.cType = O_SAISIE;
      col.lpLibelle = Legende(c);
      col.wOptions = d->wOptionsColonne;
    }
    std::memcpy(&cols[i], &col, sizeof col);
    c->nHauteur = t->cPasLigne;
  }
  // The head stays zeroed: its null object is how code walking the ring or asking for the current
  // column tells it from a real column.
  std::memset(&cols[n], 0, sizeof cols[n]);
  // Only now do the columns have their captions, which Legendes needs to decide whether the band
  // is empty.
  if (!Legendes(t)) FermeBandeau(o, t);
  std::int16_t separator = nTAB_Separateur(o);
  // Tables of the flatter styles end where their rows do.
  if (std::int16_t trim = nTAB_RognureStyle(t, separator); trim > 0 && trim < o->nHauteur) {
    o->nHauteur = static_cast<std::int16_t>(o->nHauteur - trim);
    PlaceLignes(o, t);
    if (o->hObjet)
      win::SetWindowPos(o->hObjet, 0, 0, 0, o->nLargeur, o->nHauteur, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }
  // Done once the row area is final and before CreeParties, which uses the overflow flag and the
  // number of rows in the page.
  nTAB_DisposeColonnes(t, separator);
  // The order matters: enlarging may replace `o`, and the windows are then made for the object
  // that remains. Any failure destroys the whole table with what was made so far.
  if (!AgranditTableau(&o) || !CreeParties(o) || !CreeStock(o)) {
    vRUN_DetruitObjetComplet(o);
    return nullptr;
  }
  t = pstTAB_Description(o);
  // A table with OBJ_FOCUS_TABLE starts with its first row current; the others have none until one
  // is chosen.
  t->nLigneCourante = (o->cEtat & OBJ_FOCUS_TABLE) ? 0 : -1;
  vTAB_CalculePositions(t, separator);
  vTAB_PlagesBarres(o);
  return o;
}

// The context lies inside the table's own record, so its address changes if the record moves. It
// is asked for anew at each use instead of being stored.
GDI_ContexteLibelle* pstTAB_ListeImages(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  static_assert(sizeof(GDI_ContexteLibelle) <= sizeof t->cListeImages);
  return t ? reinterpret_cast<GDI_ContexteLibelle*>(t->cListeImages) : nullptr;
}

void vTAB_LibereTableau(FEN_Objet* o) {
  FEN_Contexte* w = o->pFenetre.get();
  TAB_Tableau* t = pstTAB_Description(o);
  if (!t) return;
  bRUN_LibereListeImages(pstTAB_ListeImages(o));
  // The editor is the record's own control window, destroyed with it.
  const win::HWND parts[] = {t->hVertical, t->hHorizontal, t->hListe};
  // The handles are cleared before the windows go, so messages sent while they are destroyed find
  // no part to act on.
  t->hVertical = t->hHorizontal = t->hListe = 0;
  if (w)
    for (win::HWND h : parts) Libere(w, h);
  // Released after the hidden list, whose entries refer to the texts in this store.
  if (LST_StockElements* store = pstTAB_Stock(t)) {
    vLST_LibereStock(store);
    bMEM_Libere(store);
  }
  t->lpDescListe = 0;
  // Each title is a block of its own and must be freed while the array still leads to it.
  // lpLibelle is not freed, as it only points to such a title or to the column's own text.
  if (t->lpColonnes)
    for (std::int16_t i = 0; i < t->nColonnes; ++i)
      if (void* title = win::PtrFromFar(pTAB_Colonne(t, i)->lpTitre)) bMEM_Libere(title);
  if (void* cols = win::PtrFromFar(t->lpColonnes)) bMEM_Libere(cols);
  // Pointers and count are reset together, so a second call finds nothing to free and pTAB_Colonne
  // has no array to read.
  t->lpColonnes = t->lpTeteColonnes = 0;
  t->nColonnes = 0;
  // These match the three pstGDI_PartagePolice calls of pstTAB_CreeTableau.
  vGDI_LiberePolice(Police(t->lpPoliceCellule));
  vGDI_LiberePolice(Police(t->lpPoliceEntete));
  vGDI_LiberePolice(Police(t->lpPoliceLibelle));
  t->lpPoliceCellule = t->lpPoliceEntete = t->lpPoliceLibelle = 0;
  if (void* aspect = win::PtrFromFar(t->lpAspect)) bMEM_Libere(aspect);
  t->lpAspect = 0;
}

namespace {

// A column's caption given by code, in a block of its own (the one given
// before freed); an empty or blank title shows no caption.
bool Titre(TAB_Colonne* c, const char* title) {
  std::size_t n = std::strlen(title);
  // Titles longer than TAB_CELLULE_MAX are cut. The new block is obtained before the old one is
  // freed, so a failed allocation leaves the previous caption in place.
  auto* copy = static_cast<char*>(pMEM_Alloue(static_cast<std::uint16_t>(std::min<std::size_t>(n, TAB_CELLULE_MAX) + 1)));
  if (!copy) return false;
  std::memcpy(copy, title, std::min<std::size_t>(n, TAB_CELLULE_MAX));
  copy[std::min<std::size_t>(n, TAB_CELLULE_MAX)] = 0;
  if (void* old = win::PtrFromFar(c->lpTitre)) bMEM_Libere(old);
  c->lpTitre = win::FarFromPtr(copy);
  // lpTitre owns the text and lpLibelle borrows it. For a blank title lpLibelle is 0, while the
  // block is still kept and freed through lpTitre.
  c->lpLibelle = Caption(c->lpTitre);
  return true;
}

}  // namespace

std::int16_t nTAB_AjusteColonnes(FEN_Objet* o, const TAB_Ajustement* entries, std::int16_t count, std::int16_t first,
                                 bool pixels) {
  TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t separator = nTAB_Separateur(o);
  std::int16_t changed = 0;
  // Without entries the columns go back to their initial ring order, and the answer is 0.
  if (!entries) {
    vTAB_AnneauInitial(t, separator);
  } else {
    std::int16_t unit = 1;
    // Widths are in characters unless `pixels` is set, one character being an "E" of the cell
    // font: a width of 10 with an E of 8 pixels gives 80.
    if (!pixels) unit = nGDI_LargeurTexte(Police(t->lpPoliceCellule), "E");
    // `changed` indexes the entries as well as counting them: the first entry goes to column
    // `first`, the next to the one after, until the entries or the columns run out.
    for (std::int16_t i = first; i < t->nColonnes && changed < count; ++i, ++changed) {
      TAB_Colonne* c = pTAB_Colonne(t, i);
      const TAB_Ajustement& e = entries[changed];
      FEN_Objet* column = c->pObjet.get();
      // A negative width leaves the column as it is; 0 is accepted, and the column then no longer
      // counts as shown below.
      if (e.nLargeur >= 0) {
        c->nLargeur = static_cast<std::int16_t>(e.nLargeur * unit);
        if (column) column->nLargeur = c->nLargeur;
      }
      // A title that cannot be stored ends the loop. The width of that entry is already applied,
      // but the entry is not counted in the answer.
      if (e.pszTitre && !Titre(c, e.pszTitre)) break;
      if (e.nAlignement != -1) c->wFormat = Format(static_cast<std::uint16_t>(e.nAlignement));
      // A length of 0 or less keeps the present maximum. Combo columns are left out because their
      // description has another layout.
      if (column && !bTAB_EstColonneCombo(column) && e.nLongueur > 0) pCHP_Description<CHP_DescSaisie>(column)->nLongueurMax = static_cast<std::uint16_t>(e.nLongueur);
    }
    vTAB_CalculePositions(t, separator);
  }
  std::int16_t shown = 0;
  for (std::int16_t i = 0; i < t->nColonnes; ++i) shown = static_cast<std::int16_t>(shown + (pTAB_Colonne(t, i)->nLargeur > 0));
  // One less than the columns with a width: five columns of which one has width 0 give 3. The test
  // keeps the value at 0 when none is left.
  t->cMaxHorizontal = static_cast<std::uint8_t>(shown > 0 ? shown - 1 : 0);
  // The editor follows the new column places only if there is a current row for it to stand on.
  if (t->nLigneCourante >= 0) vTAB_PlaceEditeur(o);
  vTAB_InvalideTableau(o);
  return changed;
}

}  // namespace kv
