// Selectors: a group of radio options (one chosen) or of check boxes (each
// checked or not), one control record of type 16 (O_MULTISELECT) made from
// the description types 4 and 5.
//
// The record holds its caption's STATIC (the object window: the frame and
// the caption) and one owner-drawn BUTTON per option over it, subclassed by
// LRUN_TRAITESELECTEUR; its control window is the button of the current
// option, the one the focus goes to. The options lie in columns, a column
// filled before the next (vCHP_DisposeOptions, shared with the style
// layer, which sizes the control at load).
//
// A person's change (a click, Space on a check box, an arrow in a radio
// selector) signals the field's modification; a value set by code does not.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"
#include "vazovar/fen_forme.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;
struct CHP_Operation;

// Where one option lies in the options' area, and its button's width.
struct CHP_PlaceOption {
  std::int16_t nX, nY, nLargeur, nEcart;
  std::uint8_t cColonne;
};
// Lays out `count` options whose labels are `widths` wide and `line` high
// in the block's columns (its mark, gaps and surplus width); the area's
// size out. `out` may be null.
void vCHP_DisposeOptions(const CHP_DescSelecteur* block, const std::int16_t* widths, std::int16_t count,
                         std::int16_t line, CHP_PlaceOption* out, std::int16_t* width, std::int16_t* height);
// The height of an option's button for a label `line` high.
std::int16_t nCHP_HauteurOption(const CHP_DescSelecteur* block, std::int16_t line);

// Creators of the description types 4 (radio options) and 5 (check
// boxes); null when the block names no option (nothing made) or after a
// message.
FEN_Objet* pstCHP_CreeSelecteur(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
FEN_Objet* pstCHP_CreeInterrupteurs(FEN_Contexte* window, const win::RECT* rect, void* description,
                                    const void* frame);
// The option rows of a selector (null for another control) and their
// count.
CHP_Option* pCHP_Options(const FEN_Objet* selector, std::int16_t* count);
// The chosen option of a radio selector, -1 none.
std::int16_t nRUN_ValeurSelecteur(const FEN_Objet* selector);

// The STATIC's painting: background, frame and caption.
void vCHP_DessineSelecteur(win::HDC dc, FEN_Objet* selector);
// WM_DRAWITEM of an option's button: the mark of Windows 3.1 (a box with
// its cross, a round button with its dot) and the label; 1 when drawn.
std::int16_t nCHP_DessineOption(FEN_Objet* selector, const void* drawItem);
// The selector's own handling of its buttons' messages (LRUN_TRAITESELECTEUR);
// TRUE when it answered.
bool bCHP_ProcSelecteur(win::HWND hwnd, FEN_Objet* selector, FEN_Contexte* window, fen::UINT message,
                        fen::WPARAM wParam, win::LPARAM lParam, win::LRESULT* out);
// BN_CLICKED of an option: a radio option is chosen.
void vCHP_ClicOption(FEN_Objet* selector, win::HWND button);
// Keys: Space toggles a check box; Tab moves from box to box within check
// boxes; the arrows move within the options. 1 when the key was taken.
std::int16_t bCHP_EspaceSelecteur(FEN_Objet* selector);
std::int16_t bCHP_TabSelecteur(FEN_Contexte* window, FEN_Objet* selector, bool backwards);
std::int16_t bCHP_DirectionSelecteur(FEN_Contexte* window, FEN_Objet* selector, fen::WPARAM key);
// Check boxes reached by Tab (forward) or Shift+Tab: their current box
// becomes the first usable one from that side.
void vCHP_PremiereCaseLibre(FEN_Objet* selector, bool forward);
// The current option, the one an operation without index names.
std::int16_t nCHP_OptionCourante(const FEN_Objet* selector);
// Field operations of selectors (3 done; the refused bit for an option out
// of range).
std::int16_t nCHP_ManipSelecteur(FEN_Objet* selector, CHP_Operation* op, std::int16_t host);
// Captions changed at run time: a text beginning with the byte 4 is the
// selector's own caption (its mnemonic registered), a text ending with it
// a new option list (bRUN_RefaitOptions), any other a list of labels cut
// at TAB, an empty piece keeping its label. The record may move. 1 done.
std::int16_t bRUN_FixeLibelleSelecteur(FEN_Objet** selector, const char* text);
// New options from pieces cut at TAB or LF (an empty text keeps their
// number, with empty labels): the old buttons destroyed, new ones made and
// laid out, the choice back on the first option, the selector sized to
// them. 0 when the record or a button cannot be made.
std::int16_t bRUN_RefaitOptions(FEN_Objet** selector, const char* text);
// The option buttons go with their selector (each window forgotten by
// `forget`, then destroyed).
void vCHP_DetruitOptions(FEN_Objet* selector, void (*forget)(FEN_Contexte*, win::HWND));

}  // namespace kv
