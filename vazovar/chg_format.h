// The window file: a container of kind 13 (".KVW"; 14 is accepted) or 15
// (".KVE") whose members are saved object spaces. The layouts below are
// what the loader reads and what the fixture toolkit writes (kvfix window).
//
//   FENETRE   root: the window description record (object type 1, 1,811 bytes)
//   CHAMP     root: {u16 unused, u16 entry list, u16 entry count}; the entry
//             list an object of u16 handles; entries of type 2 (91 bytes),
//             common records of type 1 (295 bytes), type records of type 0
//   LIBELLE   texts by handle (multilingual: variants ended by 0x1A + language)
//   MENU      menu entries (.KVW only)
//   PCODE     root: a sorted name list (30-byte rows "CONTROL.SUFFIX" ->
//             compiled module); PCODEINT likewise; an empty root drops it
//   MESSAGE   optional; COMMENT always; SOURCEIN / CODEINTE in test mode
//
// Fields are read within their object: a field past an object's end reads
// as zero, so a short or damaged record is never read out of bounds.
#pragma once

#include <cstdint>
#include <cstring>

namespace kv::chg {

// A field of a record of `size` bytes; zero past its end (or without one).
template <class T>
T LitChamp(const std::uint8_t* p, std::uint16_t size, std::uint16_t at) {
  T v{};
  if (p && at + sizeof(T) <= size) std::memcpy(&v, p + at, sizeof v);
  return v;
}

// Window description record (FENETRE's root).
namespace fen {
constexpr std::uint16_t NOM_ANCIEN = 0;       // 27: the window name (older layout)
constexpr std::uint16_t CONTEXTE = 27;        // i16 run: context number
constexpr std::uint16_t TITRE = 29;           // u16 LIBELLE handle of the title
constexpr std::uint16_t BARRE = 35;           // i16 a message bar
constexpr std::uint16_t SYSTEME = 37;         // i16 system menu
constexpr std::uint16_t REDUIRE = 39;         // i16 minimise box
constexpr std::uint16_t AGRANDIR = 41;        // i16 maximise box
constexpr std::uint16_t LEGENDE = 43;         // i16 caption
constexpr std::uint16_t CADRE = 45;           // i16 0 sizeable, 1 thin, 2 dialog frame
constexpr std::uint16_t X = 59, Y = 61, HAUTEUR = 63, LARGEUR = 65;
constexpr std::uint16_t PLACEMENT = 67;       // i16 1 relative to the parent, 2 centred, 3 off-screen
constexpr std::uint16_t FOND = 279;           // i16 -1 system, -2 RGB at 467, 0-15 standard colour
constexpr std::uint16_t VERSION = 283;        // u16 p-code version
constexpr std::uint16_t STYLE_465 = 465;      // i16 style switch 0x100
constexpr std::uint16_t RVB = 467;            // u32
constexpr std::uint16_t OLE = 653;            // u8 the window has OLE fields
constexpr std::uint16_t DOCUMENT_OLE = 654;   // far run: its OLE document
constexpr std::uint16_t CODES_STOCKES = 662;  // i16 the code indices below are stored
constexpr std::uint16_t CODES = 664;          // 5 x i16: INF FEF PRF PEF MOD
constexpr std::uint16_t NOM = 679;            // 261 the window name
constexpr std::uint16_t ICONE = 940;          // 261 icon file
constexpr std::uint16_t IMAGE = 1201;         // 261 background picture
constexpr std::uint16_t FICHIER = 1462;       // 261 window file name
constexpr std::uint16_t NOM_1723 = 1723;      // 21 further name (the run fields at 1744 follow)
constexpr std::uint16_t STYLE_1772 = 1772;    // u8 style switch 0x10
constexpr std::uint16_t FOND_MAGENTA = 1774;  // i16 the background picture's magenta is transparent
constexpr std::uint16_t FOND_BOUTON = 1776;   // u8 the default background is the button face
constexpr std::uint16_t MDI = 1777;           // i16 0 plain, 1 mother, 2 daughter
constexpr std::uint16_t MERE = 1779;          // 32 a daughter's mother
constexpr std::uint16_t TAILLE = 1811;
}  // namespace fen

// A control entry (CHAMP, type 2).
namespace entree {
constexpr std::uint16_t NOM = 0;              // 21
constexpr std::uint16_t TYPE = 21;            // i16 entry type (below)
constexpr std::uint16_t COMMUN = 23;          // u16 common record handle
constexpr std::uint16_t TYPAGE = 25;          // u16 type record handle (0 none)
constexpr std::uint16_t X = 31, Y = 33, LARGEUR = 35, HAUTEUR = 37;
constexpr std::uint16_t COLONNE = 49;         // u8 a column of a table
constexpr std::uint16_t FAIT_COLONNE = 50;    // u8 created as a column
constexpr std::uint16_t OBJET = 51;           // i32 run: the created object (-1 none)
constexpr std::uint16_t TAILLE = 91;
}  // namespace entree

// Entry types.
enum : std::int16_t {
  E_LIBELLE = 0, E_SELECTEUR = 2, E_INTERRUPTEURS = 3, E_BOUTON = 6, E_BOUTON2 = 7, E_TEXTE = 8, E_NUMERIQUE = 9,
  E_DATE = 10, E_HEURE = 11, E_LISTE = 12, E_COMBO = 13, E_IMAGE = 15, E_ASCENSEUR = 16, E_SAUTE = 17,
  E_GRAPHIQUE = 18, E_TABLEAU = 19, E_MONETAIRE = 20, E_OLE = 21, E_VBX = 22, E_ONGLET = 23,
};

// Common record of a control (CHAMP, type 1).
namespace commun {
constexpr std::uint16_t LIBELLE = 0;          // u16 LIBELLE handle of the caption
constexpr std::uint16_t MOT4 = 4;
constexpr std::uint16_t ATTRIBUT = 6;         // u8
constexpr std::uint16_t STYLE = 8;            // u16 style index
constexpr std::uint16_t LETTRE = 21;          // i16 0: no caption letter (attribute 0x20)
constexpr std::uint16_t RACCOURCI = 25;       // i16 explicit shortcut index 1-36
constexpr std::uint16_t STYLE_SAISIE = 61;    // i16 input style 0x400
constexpr std::uint16_t OCTETS63 = 63;        // 24
constexpr std::uint16_t ASPECT = 91;          // 29: the control's aspect (CHG_Aspect)
constexpr std::uint16_t TEXTE120 = 120;       // 3
constexpr std::uint16_t PAGE = 147;           // i16 tab page number
// Stored code indices (used when the description's word 662 is set).
constexpr std::uint16_t CODE_INI = 149;       // i16 initialisation
constexpr std::uint16_t CODE_CLIC = 151;      // i16 click of buttons and tabs (SOR), ACC of OLE and VBX fields
constexpr std::uint16_t CODES_TABLE = 153;    // 5 x i16 of tables: ENL ACC VIS LIA LAC
constexpr std::uint16_t CODE_ENT = 163, CODE_SOR = 165, CODE_ACC = 167;  // i16 entry, exit, modification
constexpr std::uint16_t BULLE = 169;          // u16 LIBELLE handle of the tooltip
constexpr std::uint16_t LIE = 171;            // 21 bound item name ('<' none)
constexpr std::uint16_t TEXTE192 = 192, TEXTE213 = 213;  // 21 each
constexpr std::uint16_t ONGLET_PAGE = 261;    // 32 "tab,page"
constexpr std::uint16_t LIBELLE_ESC = 293;    // u16 LIBELLE handle of the caption with escapes
constexpr std::uint16_t TAILLE = 295;
}  // namespace commun

// Type records.
namespace libelle {
constexpr std::uint16_t GENRE = 0, LIGNES = 2, CADRE = 4;
}
namespace saisie {
constexpr std::uint16_t TYPE_VALEUR = 2, CACHEE = 6, MASQUE_LIBELLE = 10, LONGUEUR = 18, DEUX_LIGNES = 22;
constexpr std::uint16_t VSCROLL = 24, HSCROLL = 26, AUTOH = 28, MAJUSCULES = 30, TOUT = 32, OBLIGATOIRE = 34;
constexpr std::uint16_t INTL = 36, MIN = 38, MAX = 62, BORNES = 86, MASQUE = 88;
constexpr std::uint16_t OPTIONS_COLONNE = 90;  // u16 a table column's options (TAB_OPT_*)
constexpr std::uint16_t ALIGNEMENT = 92;       // u16 a table column's cells: 0 left, 0x08 centred, 0x20 right
}
namespace bouton {
constexpr std::uint16_t GENRE = 4;            // 7 a text button, else a picture button
constexpr std::uint16_t ROLE = 8;             // u8 0 normal, 1 validation, 2 help, 3 cancel, 4 interruption
constexpr std::uint16_t DEFAUT = 10;          // i16 the default button
constexpr std::uint16_t IMAGES = 97, FICHIER = 103, TRANSPARENT = 364;
}

// Type record of an image, graphic, OLE and VBX field.
namespace image {
constexpr std::uint16_t TRANSPARENT = 0;      // i16 nothing painted beneath the picture
constexpr std::uint16_t MODE = 2;             // i16 display mode (0 natural size ... 6 scaled, centred)
constexpr std::uint16_t TAILLE_CELLULE = 8;   // i16 the cell's size is the control's
constexpr std::uint16_t LIGNES = 89, COLONNES = 91;  // i16 rows and columns of a strip (0: 1)
constexpr std::uint16_t CLASSE_VBX = 93;      // 21 a VBX control's class
constexpr std::uint16_t FICHIER = 222;        // 261 picture file
constexpr std::uint16_t MAGENTA = 483;        // i16 magenta is transparent
constexpr std::uint16_t TAILLE = 485;
}

// Type record of a scroll bar.
namespace ascenseur {
constexpr std::uint16_t GENRE = 2;            // u8 kind byte (CHP_ASCENSEUR_IMMEDIAT)
constexpr std::uint16_t MIN = 8, MAX = 10, PAGE = 12;
constexpr std::uint16_t VERTICAL = 14;        // i16 set: vertical
constexpr std::uint16_t TAILLE = 16;
}

// Type record of a list.
namespace liste {
constexpr std::uint16_t LIGNES = 8;           // i16 rows shown (0: from the height)
constexpr std::uint16_t COLONNES = 10;        // i16 columns (0 or 1: one)
constexpr std::uint16_t ASCENSEUR = 12;       // i16 a scroll bar: horizontal with columns, else vertical
constexpr std::uint16_t TRI = 18;             // i16 sorted
constexpr std::uint16_t SELECTION = 24;       // i16 1 single selection, else multiple
constexpr std::uint16_t MULTIPLE = 32;        // i16 multiple selection
constexpr std::uint16_t MOT_LIE = 34;         // u16 kept with the bound mark
constexpr std::uint16_t LIE = 36;             // u8 the list is filled from its data file
constexpr std::uint16_t TAILLE = 45;
}  // namespace liste

// Type record of a combo box (i16 words unless said).
namespace combo {
constexpr std::uint16_t MOT0 = 0;             // flag 0x1000
constexpr std::uint16_t SAISIE = 4;           // set: an edit part (else a drop-down list)
constexpr std::uint16_t LIGNES = 8;           // rows of the drop-down (0: as many as fit)
constexpr std::uint16_t VSCROLL = 12, TRI = 18, AUTOH = 26, SIMPLE = 28;
constexpr std::uint16_t MOT30 = 30, MOT_LIE = 34;
constexpr std::uint16_t LIE = 36;             // u8 the list part is bound
constexpr std::uint16_t MOT37 = 37, MOT39 = 39, COULEUR = 41, MOT43 = 43;
constexpr std::uint16_t CONTENU = 45;         // u16 LIBELLE handle of the initial elements, one a line
constexpr std::uint16_t TAILLE = 47;
}  // namespace combo

// Type record of a table (entry type 19). The entries that follow it with
// their column byte set are its columns, in order (input fields, combo
// boxes); the
// first entry without it, or the end of the list, ends the table.
namespace tableau {
constexpr std::uint16_t FLAGS = 0;            // u16 the table's flag word (TAB_* of controls/tab_desc.h)
constexpr std::uint16_t POLICE = 2;           // u8 font height in pixels (0: 15)
constexpr std::uint16_t SEPARATEUR = 3;       // u8 separator mode: 1 dotted, 2 solid, 3 relief
constexpr std::uint16_t LARGEUR_SEPARATEUR = 4;  // u8 separator width of mode 2
constexpr std::uint16_t STYLE = 5;            // i16 built-in style 0 to 4
constexpr std::uint16_t EDITEUR = 7;          // u8 cell editor options (0x01 multi-line)
constexpr std::uint16_t ETAT = 8;             // u8 initial state bits (0x10: the rows are chosen whole)
constexpr std::uint16_t PREDEFINI = 9;        // u8 set: the built-in look of STYLE (its fonts, separator, frame)
constexpr std::uint16_t TAILLE = 10;
}  // namespace tableau

// Type record of a selector (entry type 2) or of check boxes (3).
namespace selecteur {
constexpr std::uint16_t OPTIONS = 0;          // u16 LIBELLE handle of the labels, one a line
constexpr std::uint16_t COPIE = 2;            // u16 handle given their current-language copy
constexpr std::uint16_t COLONNES = 10;        // i16 columns (1 when 0)
constexpr std::uint16_t TAILLE = 12;
}  // namespace selecteur

// Type record of a tab control (entry type 23).
namespace onglet {
constexpr std::uint16_t PAGES = 2;            // u16 LIBELLE handle of the pane definitions
constexpr std::uint16_t EGALES = 366;         // i16 set: tabs equally wide, rows not stretched
constexpr std::uint16_t PAR_RANGEE = 385;     // i16 tabs per row (0: as many as fit)
constexpr std::uint16_t STYLE = 387;          // u16 style bits (side of the strip, staggered rows)
constexpr std::uint16_t TAILLE = 389;
}

}  // namespace kv::chg
