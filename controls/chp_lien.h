// Controls linked to data items or variables ("file.item" names resolved
// by data access): the link's storage formatted as the control's text, and
// the control's text stored back in the item's type; the window passes that
// show every linked control after a record is read and store them before
// it is written; a file table's row built from its columns' links and
// written back into them.
//
// The client's link mode: 1 at client start; 2 keeps string items
// untouched by the "O"/"N" conversion of check boxes.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

struct FEN_Objet;
struct CHP_Lien;
struct TAB_Tableau;
struct LST_StockElements;

constexpr char CHP_LIEN_ECHOUE[] = "**********";  // the text of a link that failed

void vCHP_FixeModeLiaison(std::int16_t mode);
std::int16_t nCHP_ModeLiaison();

// The stored value of a resolved link as text into `buffer` (`size` bytes,
// cut to size - 1); the text's length. A link of an unknown type code, or
// whose storage is gone, gives the empty text.
std::int16_t nCHP_LiaisonVersTexte(char* buffer, std::uint16_t size, const CHP_Lien* link);
// Stores a text into a resolved link in its type: 1 stored; 0 refused,
// nothing written (a number out of the type's range, an unknown type code,
// storage gone).
std::int16_t nCHP_TexteVersLiaison(const char* text, CHP_Lien* link);
// Resolves a control's link afresh: 1 when the control has a link (its
// resolved place filled, or OBJ_LIEN_ECHOUE set), 0 when it has none.
// Items reached through file links are not resolved: they fail.
std::int16_t bCHP_ResoutLiaison(FEN_Objet* object);
// Shows a control's linked value (the failed link's "**********"); 1.
std::int16_t nCHP_AfficheLie(FEN_Objet* object, std::int16_t host);
// Stores a control's text into its item: 1 stored, 0 refused (rank or
// value out of range), 3 no such item.
std::int16_t nCHP_StockeLie(FEN_Objet* object, std::int16_t host);
// The link pass over a window's tab order from its ring head: every
// control but tables resolved, those reached through links shown when
// `display`; 1 when one was reached through links.
std::int16_t nCHP_PasseLiaisons(FEN_Objet* head, std::int16_t host, std::int16_t display);
// Every linked control of a window (from its ring head) shows its item, or
// stores its value into it; 3.
std::int16_t nCHP_RafraichitLies(FEN_Objet* head, std::int16_t host);
std::int16_t nCHP_SauveLies(FEN_Objet* head, std::int16_t host);

// A file table's row text from its columns' links, in creation order (TAB
// between cells, a failed link's cell "**********", a column without link
// empty) into `out` (`size` bytes); the text's length.
std::int16_t nTAB_TexteDepuisLiens(const TAB_Tableau* table, char* out, std::uint16_t size);
// The cells of a row text stored into the columns' links: 1, or 0 when a
// column's item no longer exists (message 3876) or a value is refused.
std::int16_t nTAB_LiensDepuisTexte(const TAB_Tableau* table, const char* row);

// A control's link from its bound item name "FILE.ITEM" (a name without a
// dot is the first part alone); a link already set is kept.
void vCHP_LienDeNom(FEN_Objet* object);
// The elements of a list or combo bound to its data file: the linked
// item of every record of the link's file, LF between them, read in the
// order of the item when it is a key of the file (else of its first key);
// the file's current record is left where it was. The records read; -1
// when the control is bound to no file item or the file cannot be read
// (reported).
std::int32_t nCHP_ValeursDuFichier(FEN_Objet* object, std::string* lines);

}  // namespace kv
