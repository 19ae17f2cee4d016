// The edit popup menu of a client: "Couper", "Copier", "Coller",
// "Ins\xE9rer" and "Supprimer", made at client start and destroyed at its
// end. A popup is noted pending for an object (a right click on a table
// notes it and posts the event that shows it); shown, its entries are
// enabled by what the object and the clipboard allow; a chosen entry is
// sent to the object's control (the private message 0x5FA, the entry's
// number from 1) and, when the control answers nonzero, posted as the
// entry's runtime event (cut 33, copy 31, paste 32, insert 35, delete 34).
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;
struct FEN_Contexte;

// The command sent to the object's control: wParam the entry from 1.
constexpr std::uint16_t CHP_MSG_EDITION = 0x5FA;

// The popup pending: its object (null: none), the value handed back with
// the command, the screen point.
struct CHP_MenuEdition {
  Lien<FEN_Objet> pObjet;
  std::uint32_t dwValeur;
  std::int16_t nX, nY;
};

void vCHP_CreeMenuEdition();
std::int16_t nCHP_DetruitMenuEdition();
win::HMENU hCHP_MenuEdition();
// The popup pending for an object (null clears it); 1 with a copy of it
// when one is.
void vCHP_NoteMenuEdition(FEN_Objet* object, std::uint32_t value, std::int16_t x, std::int16_t y);
std::int16_t bCHP_LitMenuEdition(CHP_MenuEdition* out);
// The entries enabled for an object: cut and copy always; paste with a
// text in the clipboard (an image: a bitmap, or the name of a picture
// file), the fourth entry then reading "Ins\xE9rer && coller"; a table
// inserts and deletes, never pastes.
void vCHP_PrepareMenuEdition(const FEN_Objet* object);
// The entries enabled, then the menu tracked at a screen point for a window.
void vCHP_AfficheMenuEdition(const FEN_Objet* object, win::HWND window, std::int16_t x, std::int16_t y);
// WM_COMMAND: 1 when `id` is one of the entries (the popup is then no
// longer pending); 0 at once for a control's notification.
std::int16_t nCHP_CommandeEdition(FEN_Objet* object, std::uint32_t value, std::uint16_t control, std::uint16_t code,
                                  std::uint16_t id);
// The object a right click on a window's own area is for (a click on a
// control that takes no mouse input of its own, such as a disabled one):
// the popup pending is forgotten; a table that may take the focus gives
// the column of the cell under the point, or on its row selectors, when it offers the edit menu,
// notes the popup, posts the event that shows it and gives null; else the
// control under the point, else the window's head object. `client` is in
// the window's client coordinates.
FEN_Objet* pstEVE_ObjetSousPoint(FEN_Contexte* window, win::POINT client);

}  // namespace kv
