// What the window and field functions of Sarbo share, and the property
// read and assignment on window objects: Sarbo code names windows and
// controls like variables (a value of type 17) and reads or assigns their
// properties.
//
// Built here: the helpers that find the window the functions act on, the
// target-name parser, property 0 (the value) of controls, of windows (their
// title), of the opening and of the key returned to the host, and of
// controls their state (1), message-bar help (2), position (3, 4, moved by
// assignment), name (5), size (7, 8), size limit (9), a scroll bar's range
// (10-12), modified bit (14), a table's row-modified and empty marks (15,
// 16), an assigned text (17), an input field's selection (20, 21), the
// caption (19) of selectors, labels and push buttons and the tooltip (23).
// The element colours (18 text, 22 background) colour a table's rows and
// cells (controls/lst_attribut.h). The family-3 dispatcher
// is fen_bib.h.
#pragma once

#include <cstdint>

#include "sb/sbtypes.h"
#include "vazovar/fen.h"

namespace kv {

// The current window when registered and shown, else the one that gained
// the focus last; null when neither.
FEN_Contexte* pstFEN_FenetreDesFonctions();
// The window named by a text (upper-cased; empty: the current window).
FEN_Contexte* pstFEN_FenetreArgument(const char* name);

// Target kinds of a window-object reference.
enum : std::uint8_t { FEN_CIBLE_TOUCHE = 1, FEN_CIBLE_OUVERTURE = 3, FEN_CIBLE_OBJET = 4, FEN_CIBLE_FENETRE = 5,
                      FEN_CIBLE_GROUPE = 6, FEN_CIBLE_ONGLET = 7 };
constexpr std::uint8_t FEN_PROPRIETE_AUCUNE = 255;

// 1 when the name designates something; the reference starts with both
// indices -1 and property 255.
std::int16_t bFEN_AnalyseCible(const char* name, WR_RefObjet* out);
// The window holding the page of the older tabs that a name
// "[window.]_ONGLETn" designates (any n), with its number: an open window
// (`window`, else the one named, else the current one) that shows older
// tabs or was opened for them (FEN_FILLE_MDI); null none.
FEN_Contexte* pstFEN_ChercheOnglet(FEN_Contexte* window, const char* name, std::int16_t* page);
// The property read: the result's type and value (10 bytes), a dynamic
// string of the interpreter for a text.
void vFEN_DonnePropriete(std::uint8_t* type, WR_Valeur* value, const WR_RefObjet* ref);
// The property assignment of a value of a type; 2 in *status when a step
// must run first, 32 when no memory is left for a text. 0 when the
// reference cannot be resolved or the property is not handled.
std::int16_t nFEN_AffectePropriete(const WR_RefObjet* ref, const WR_Valeur* value, std::uint8_t type,
                                   std::uint16_t* status);

// A control's message-bar help text in the current language, "" none.
const char* pszFEN_AideBarre(const FEN_Objet* control);
// Text number `h` of a window's texts in the current language, "" none.
const char* pszFEN_TexteNumero(const FEN_Contexte* window, std::uint16_t h);

// A control's caption from a text (bRUN_FixeLibelleSelecteur for
// selectors; labels and push buttons take it as their value); 0 for the
// kinds whose captions do not change at run time yet.
std::int16_t bRUN_FixeLibelle(FEN_Objet* object, const char* text);

}  // namespace kv
