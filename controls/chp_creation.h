// Control creation: the class table of control kinds, the registration of
// the input-field superclass, the creation of a Windows control for a
// control record (subclassed by one of the runtime's control procedures),
// and one creator per object type.
//
// Class table (kind: class, subclass procedure):
//    0 "EDIT%04X"   the input-field superclass (class procedure LRUN_TRAITEEDIT)
//    1 "STATIC"     LRUN_TRAITESTATIC (labels, captions, images)
//    2 "BUTTON"     LRUN_TRAITEBOUTON (push buttons, image buttons)
//    3 "SCROLLBAR"  4 "BUTTON" (options)  5 "LISTBOX"  6 "COMBOBOX"  7 "EDIT" (cell editor)
//    8 "BARMESS%04X"  9 "BARICON"  10 "GROUPICON"  11 "LISTBOX"  12 "BUTTON"  13 "BUTTON"
// Kind 15 is row 2. The Win32 build registers no superclass: row 0 is the
// system's "EDIT", subclassed like the others.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "vazovar/fen_forme.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;

enum : std::int16_t {
  CHP_CTRL_SAISIE = 0, CHP_CTRL_STATIC = 1, CHP_CTRL_BOUTON = 2, CHP_CTRL_ASCENSEUR = 3, CHP_CTRL_OPTION = 4,
  CHP_CTRL_LISTE = 5, CHP_CTRL_COMBO = 6, CHP_CTRL_EDITEUR = 7, CHP_CTRL_BARMESS = 8, CHP_CTRL_BARICON = 9,
  CHP_CTRL_GROUPICON = 10, CHP_CTRL_LISTE_TABLE = 11, CHP_CTRL_BOUTON_TABLE = 12, CHP_CTRL_BOUTON2 = 13,
  CHP_CTRL_BOUTON_ONGLET = 15, CHP_NB_CTRL = 14,
  CHP_CTRL_EDIT_COMBO = 16,  // not a row: the edit part of a combo box, whose class procedure is kept apart
};

// Creation parameters of nCHP_CreeControle.
struct CHP_CreeCtrl {
  std::int16_t nGenre;       // CHP_CTRL_*
  std::uint16_t wId;         // control id
  std::int16_t nX, nY, nLargeur, nHauteur;
  std::uint32_t dwStyle;     // window style
  std::uint16_t wNomGenre;   // message id of the kind's name, for the failure message
  win::HWND hParent;         // 0: the window's own
};

// Client start (window layer): the class table pointed at this client's
// cells and the superclass "EDIT%04X" registered under `number`; 1, or 0
// after message 1028.
std::int16_t nCHP_InitClasses(win::HINSTANCE number, std::int16_t retry);
// Client end: the superclass unregistered (message 1410 unless quiet).
void vCHP_LibereClasseEdit(std::int16_t quiet);
const char* pszCHP_ClasseSaisie();
std::uint16_t nCHP_NouvelId(FEN_Contexte* window);
// The new window handle, or -1 after message 1075 (the object destroyed).
std::int32_t nCHP_CreeControle(FEN_Objet* object, const CHP_CreeCtrl* params);
// The class procedure saved for a kind (what the control procedures pass
// messages on to).
fen::WNDPROC pfnCHP_ProcedureClasse(std::int16_t kind);

// The common window style of a control: child, visible unless invisible,
// disabled when greyed or inactive, hidden when its window is built hidden.
std::uint32_t dwCHP_StyleControle(const FEN_Objet* object);

// Creators: the window record, the position rectangle, the description
// block, its frame; the new record, or null after a message.
FEN_Objet* pstCHP_CreeLibelle(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeSaisie(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeBouton(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeAscenseur(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// pstCHP_CreeCombo: controls/chp_combo.h.
// An input field's (or a table column's) mask text copied behind its
// caption, in the record's block, which may move; false after a message.
bool bCHP_CopieMasque(FEN_Contexte* window, FEN_Objet** object);

// Shortcut table of a window: FALSE when memory is short (a key 0 adds
// nothing).
std::int16_t bCHP_AjouteRaccourci(FEN_Objet* object, std::uint16_t key, std::uint16_t mode);
// A caption's mnemonic (the character after its first "&", "&&" skipped,
// a letter upper-cased, with 0x2000) as the control's shortcut of that
// mode: its row of the mode takes the new key, else one is added. A
// caption without "&" changes nothing.
std::int16_t bRUN_RaccourciLibelle(FEN_Objet* object, std::uint16_t mode, const char* caption);
// The shortcut rows of a control go with it; the fonts its description
// shares are released.
void vCHP_RetireRaccourcis(FEN_Contexte* window, const FEN_Objet* object);
void vCHP_LibereDescription(FEN_Objet* object);
// The window-extra bytes of the system's EDIT: the place of the input
// field's word (the selector of its control record's block).
std::int16_t nCHP_ExtraEdit();
// What the creators of the kinds in files of their own share: the
// caption's STATIC over the object's rectangle, the colours of a zone
// (the window's where the style gave none), and the subclassing of a
// combo's edit part.
std::int32_t nCHP_CreeLegende(FEN_Objet* object, std::uint16_t align);
void vCHP_CouleursZone(FEN_Objet* object, const CHP_CouleursZone& zone);
// The colour codes of a caption after its 0x1F 'C': ESC F colour sets the
// control's background, ESC T colour its text (the first of each; nothing
// after the prefix means both back to the colours it was made with, D); the
// parse stops at the first other code. Whether anything changed, and
// whether the text colour did; the caller repaints.
bool bCHP_CouleursLibelle(FEN_Objet* object, const char* codes, bool* fore);
// A control drawn again after its colours changed: a column through its
// table, a selector with its options, any other with its windows erased.
void vRUN_ReafficheCouleurs(FEN_Objet* object);

// The same for a whole control of a kind that takes colour captions
// (labels, input fields, buttons, lists, combo boxes, images, image
// buttons and tables): the kinds that draw from their description keep
// the colours there too, and the control is redrawn; a table's k-th
// background and k-th text code go to its k-th column. False for another
// kind, or when the codes set nothing.
bool bCHP_CouleursControle(FEN_Objet* object, const char* codes);
void vCHP_SousClasseEditCombo(win::HWND edit);
// A combo column's drop-down list runs LRUN_TRAITECBNTABLE.
void vCHP_SousClasseListeCombo(win::HWND list);
// WM_MEASUREITEM of lists and combo boxes: the control's row height when
// it has one, 14 while it is being made (it has no record yet); 1 when
// answered.
std::int16_t nCHP_MesureElement(win::HWND hwnd, void* measure);


}  // namespace kv
