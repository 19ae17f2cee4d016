// The description blocks of the control kinds: what window loading and the
// style layer fill (vazovar/chg.h, vazovar/sty.h) and the creators read
// (controls/chp_creation.h). Each block is copied behind its control
// record; its caption follows it there, the block's text pointer re-pointed
// at the copy. Fonts are far pointers to descriptions interned by the style
// layer (vazovar/gdi.h), released when the control goes.
//
// Sizes are fixed (label 373, input field 165, button 406, scroll bar 27,
// image 691, image button 697, combo box 380, selector 200); the rest
// of each block is free for the kinds' later fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/des.h"
#include "controls/lst.h"
#include "kv/lien.h"
#include "output/img_cache.h"
#include "vazovar/gdi.h"

namespace kv {

#pragma pack(push, 1)
// The colours of one state of a zone: background fill and text.
struct CHP_CouleursZone {
  GDI_Fond stFond;
  GDI_Couleur stTexte;
};

// Label (373 bytes).
struct CHP_DescLibelle {
  std::uint8_t cAttribut;            // common record's attribute byte (+0x20 without a caption letter)
  std::uint16_t wRaccourci;          // shortcut code: 0x2000 + letter or digit, 0 none
  std::uint16_t wGenre;              // text kind (8 without a type record), 0x100 multi-line
  std::uint8_t cCadre;               // frame flags: 0x01 framed, 0x02 in the window's frame list, 0x10 margins given
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  std::uint16_t nLongueur;           // caption length (the creator stores it)
  Lien<const GDI_Police> pPolice;    // caption font (interned)
  DES_DescCadre stCadre;             // frame of the style
  CHP_CouleursZone stCouleurs;       // text and background
  win::RECT rcLibelle;               // caption rectangle, relative to the control
  win::RECT rcCadre;                 // frame rectangle
  std::uint16_t wAlignement;         // DES_CENTRE, DES_DROITE, DES_LIGNES
  std::int16_t nMarges[4];           // left, top, right, bottom
  std::uint8_t cTaille;              // size-change byte
  std::uint8_t cEtat;                // initial state byte
  std::uint8_t cLibre[373 - 89];
};

// Input field (165 bytes).
struct CHP_DescSaisie {
  std::uint8_t cAttribut;            // as for labels
  std::uint16_t wRaccourci;
  std::uint16_t wStyle;              // input style word (CHP_SAISIE_*)
  std::uint16_t wTypeValeur;         // value type (numeric kind)
  std::uint16_t nLongueurMax;        // maximum length (0: 32,767)
  std::uint16_t nLignes;             // input lines (1 single-line)
  std::int16_t nMasque;              // mask index, -1 a custom mask text
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  win::FARPTR lpMasque;              // the mask text, 0 none
  char cMotDePasse;                  // password character, 0 none
  Lien<const GDI_Police> pPoliceLibelle;  // caption font
  Lien<const GDI_Police> pPoliceZone;     // input zone font
  DES_DescCadre stCadre;             // frame of the zone
  CHP_CouleursZone stCouleurs[3];    // normal, selected, disabled
  GDI_Couleur stLigneLibelle;        // caption colour
  win::RECT rcLibelle;               // caption, zone and frame rectangles, relative to the control
  win::RECT rcZone;
  win::RECT rcCadre;
  std::uint16_t wAlignement;         // DES_CENTRE, DES_DROITE
  std::uint16_t wFlags;              // description flags: 0x800 select all on entry, 0x1000 mandatory,
                                     // 0x2000 Enter inserts a line, 0x8000 nothing shown for zero
  std::uint8_t cTaille;              // size-change byte
  std::uint8_t cEtat;                // initial state byte
  std::uint8_t bGereMasque;          // typing goes through the mask (the text or the filter)
  std::uint8_t cGenreMasque;         // MSQ_DATE ... MSQ_NUMERIQUE (controls/masque/msq.h)
  std::int16_t nFiltre;              // character filter 0 to 15 (kind 4)
  std::uint16_t wOptionsMasque;      // CHP_MASQUE_VIDE_ZERO, CHP_MASQUE_SUIVANT
  std::uint16_t wOptionsColonne;     // a table column's options (TAB_OPT_*)
  std::uint8_t cLibre[165 - 140];
};

// Push button (406 bytes).
struct CHP_DescBouton {
  std::uint8_t cGenre;               // 0 normal, 1 validation, 2 help, 3 cancel, 4 interruption
  std::uint8_t cAttribut;
  std::uint16_t wRaccourci;
  std::uint8_t bDefaut;              // the default button
  std::uint8_t cAspect;              // look: 0 frame, 1 raised face, 2 and 4 a picture strip
  std::uint16_t wFlags;              // 0x10 standard look asked, 0x20 the same in the new look
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  Lien<const GDI_Police> pPolice;
  DES_DescCadre stCadre;
  CHP_CouleursZone stCouleurs;       // face and text
  win::RECT rcLibelle;               // caption rectangle
  std::int16_t nMarges[4];
  std::uint8_t cTaille;
  std::uint8_t cEtat;
  std::uint8_t bImage;               // stImage holds a picture
  IMG_Image stImage;                 // picture of a picture button
  std::int16_t nImageBase;           // the strip's cell drawn in the normal state
  std::int16_t nImages;              // cells of the strip (one per button state)
  std::uint8_t cLibre[406 - 84 - sizeof(IMG_Image)];
};

// Scroll bar (27 bytes).
struct CHP_DescAscenseur {
  std::uint8_t cGenre;               // CHP_ASCENSEUR_*
  std::uint8_t cAttribut;
  std::uint16_t wRaccourci;
  std::int16_t nMin, nMax;           // range
  std::int16_t nPosition;            // current position, kept within the range
  std::int16_t nLigne, nPage;        // line and page steps
  std::uint8_t cTaille;
  std::uint8_t cEtat;
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  std::uint8_t cLibre[27 - 20];
};
// Image (691 bytes); an image button's block (697 bytes) begins with it.
struct CHP_DescImage {
  std::uint8_t cAttribut;
  std::uint16_t wRaccourci;
  std::uint8_t cTaille;
  std::uint8_t cEtat;
  std::uint8_t bTransparent;         // nothing painted beneath the picture
  std::uint16_t wFlags;              // CHP_IMAGE_*
  DES_DescCadre stCadre;             // frame of the style
  CHP_CouleursZone stCouleurs;       // background beneath the picture
  win::RECT rcImage;                 // the picture's area, inside the frame
  char szFichier[261];               // the picture file as completed (kept for a later load)
  std::uint8_t bImage;               // stImage holds a picture
  IMG_Image stImage;
  win::HBITMAP hBitmap;              // memory bitmap the image shows once made (0 none)
  win::HDC hDCMemoire;               // memory DC with hBitmap selected, made on first use
  win::HGDIOBJ hAncien;              // the bitmap hBitmap replaced in it
  win::RECT rcCommun;                // where hBitmap lies in the control
  std::uint8_t cLibre[691 - 337 - sizeof(IMG_Image)];
};
struct CHP_DescBoutonImage {
  CHP_DescImage stImage;
  std::uint8_t cOle;                 // bit 0: an OLE field
  std::uint8_t cVbx;                 // a VBX field: its control lives in the VBX host
  std::uint8_t cLibre[4];
};


// Selector of radio options or of check boxes (200 bytes): behind it in the
// control record, its caption, then one CHP_Option row per option, then
// the options' labels, each ended by a zero byte.
struct CHP_DescSelecteur {
  std::uint8_t byType;               // CHP_OPTIONS_RADIO, CHP_INTERRUPTEURS
  std::uint8_t cAttribut;
  std::uint16_t wRaccourci;
  std::int16_t nOptions;             // option count
  std::int16_t nColonnes;            // columns, 1 at least
  std::int16_t nChoix;               // radio: the selected option, -1 none
  std::int16_t nCourant;             // the option that has or last had the focus
  std::int16_t nAppuye;              // the option the left button went down on, -1 none
  std::uint8_t bPousse;              // the runtime pushed that option itself (double click)
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  win::FARPTR lpOptions;             // at load: the labels, separated by LF; in the record: the first label
  win::FARPTR lpRangs;               // in the record: the option rows
  Lien<const GDI_Police> pPoliceLibelle;  // caption font
  Lien<const GDI_Police> pPoliceOptions;  // labels' font
  DES_DescCadre stCadre;             // the frame around the options
  CHP_CouleursZone stCouleurs;       // labels and background
  GDI_Couleur stGrise;               // labels of greyed options
  win::RECT rcLibelle;               // caption rectangle, relative to the control
  win::RECT rcCadre;                 // frame rectangle
  std::int16_t nXOptions, nYOptions; // where the first option lies
  std::int16_t nMarque;              // side of the mark (box or circle)
  std::int16_t nEcart;               // between the mark and the label
  std::int16_t nEcartColonnes;       // between two columns
  std::int16_t nEcartLignes;         // between two rows
  std::int16_t nSurplus;             // width given beyond the need, shared by the columns
  std::uint16_t wPlacement;          // caption: 0 none, 2 above the frame, 4 on its top line
  std::uint8_t cTaille;
  std::uint8_t cEtat;
  std::uint8_t cLibre[200 - 119];
};
// One option of a selector (23 bytes).
struct CHP_Option {
  win::FARPTR lpTexte;               // its label
  std::int16_t nX, nY;               // place inside the selector
  win::HWND hBouton;                 // its owner-drawn button
  std::uint16_t wId;
  std::uint8_t cCoche;               // 1 checked (the selected radio option, a checked box)
  std::uint8_t cEtat;                // its own display bits (OBJ_AFFICHAGE)
  std::int16_t nHauteur, nLargeur;   // the label's size
  std::int16_t nEcart;               // free room to the next column
  std::uint8_t cColonne;
  std::int16_t nLargeurBouton;       // the button's width
};
#pragma pack(pop)
static_assert(sizeof(CHP_DescImage) == 691 && sizeof(CHP_DescBoutonImage) == 697);
static_assert(offsetof(CHP_DescImage, stImage) == 323);
static_assert(sizeof(CHP_DescLibelle) == 373 && sizeof(CHP_DescSaisie) == 165 && sizeof(CHP_DescBouton) == 406);
static_assert(offsetof(CHP_DescLibelle, cLibre) == 89 && offsetof(CHP_DescSaisie, cLibre) == 140);
static_assert(offsetof(CHP_DescBouton, stImage) == 80 && sizeof(CHP_DescBouton) == 406);
static_assert(sizeof(CHP_DescAscenseur) == 27);
static_assert(sizeof(CHP_DescSelecteur) == 200 && offsetof(CHP_DescSelecteur, cLibre) == 119 && sizeof(CHP_Option) == 23);


// List flags (cFlags) and the cells a list lays out.
constexpr std::uint8_t CHP_LISTE_VSCROLL = 0x01;
constexpr std::uint8_t CHP_LISTE_HSCROLL = 0x02;
constexpr std::uint8_t CHP_LISTE_MULTIPLE = 0x04;
constexpr std::uint8_t CHP_LISTE_TRI = 0x08;
constexpr int CHP_LISTE_CELLULES = 16;

// List (365 bytes). Its elements live in the element store inside the
// block; the LISTBOX holds each element's reference as its item data.
#pragma pack(push, 1)
struct CHP_DescListe {
  std::uint8_t cAttribut;
  std::uint16_t wRaccourci;
  std::uint8_t cFlags;               // CHP_LISTE_*
  std::int16_t nColonnes;            // columns of a multi-column list (1 one)
  std::int16_t nLignes;              // rows shown (0: from the height)
  std::int16_t nHauteurElement;      // row height (0: the zone font's line)
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  Lien<const GDI_Police> pPoliceLibelle;
  Lien<const GDI_Police> pPoliceZone;
  DES_DescCadre stCadre;             // frame of the zone
  CHP_CouleursZone stCouleurs[3];    // normal, selected, disabled
  win::RECT rcLibelle;               // caption, zone and frame rectangles, relative to the control
  win::RECT rcZone;
  win::RECT rcCadre;
  std::uint8_t cTaille;
  std::uint8_t cEtat;
  LST_StockElements stStock;         // the element texts and their colours
  // Column layout, taken from the first element added: cell widths, and a
  // bit per right-aligned cell.
  std::uint8_t nCellules;            // 0: not laid out yet
  std::uint16_t wDroite;
  std::int16_t nLargeurs[CHP_LISTE_CELLULES];
  std::uint8_t bLie;                 // filled from its data file (the file of its link)
  std::uint16_t wLie;                //   and the type record's word kept with it
  std::uint8_t cLibre[365 - 363];
};
#pragma pack(pop)
static_assert(sizeof(CHP_DescListe) == 365);

// Kind byte of a scroll bar: horizontal, and its modification code run at
// once (without waiting for the focus to leave).
constexpr std::uint8_t CHP_ASCENSEUR_HORIZONTAL = 0x01;
constexpr std::uint8_t CHP_ASCENSEUR_IMMEDIAT = 0x02;

#pragma pack(push, 1)
// Combo box (380 bytes). Its elements' texts are kept in its element store;
// the Windows list holds their references as item data.
struct CHP_DescCombo {
  std::uint8_t cAttribut;
  std::uint16_t wRaccourci;
  std::uint16_t wFlags;              // CHP_COMBO_*
  std::int16_t nLignes;              // rows the drop-down shows at most
  std::int16_t nLignesFaites;        // rows of the drop-down as last sized (0 not yet)
  std::uint16_t wMot30;              // a word of the type record kept for the controls
  std::int16_t nSelection;           // the selected element kept (-1 none)
  win::FARPTR lpTexte;               // the caption (copied behind the block)
  win::FARPTR lpContenu;             // initial elements, one a line (copied behind the caption), 0 none
  Lien<const GDI_Police> pPoliceLibelle;
  Lien<const GDI_Police> pPoliceZone;
  DES_DescCadre stCadre;             // frame of the zone
  CHP_CouleursZone stCouleurs[3];    // normal, selected, disabled
  GDI_Couleur stLigneLibelle;        // caption colour
  win::RECT rcLibelle;               // caption, frame and combo window, relative to the control
  win::RECT rcCadre;
  win::RECT rcZone;
  std::uint16_t wMotStyle;           // the style's last word
  std::uint8_t cTaille;
  std::uint8_t cEtat;
  std::uint8_t cCodeCouleur;         // 19: no colour of its own
  std::uint8_t bLie;                 // the list part is bound to a data source
  std::uint16_t wLie;                //   and its word
  LST_StockElements stStock;         // the elements' texts
  std::uint16_t nLongueurMax;        // the edit part's limit given by code (0 none)
  std::uint8_t cLibre[380 - 345];
};
#pragma pack(pop)
static_assert(sizeof(CHP_DescCombo) == 380 && offsetof(CHP_DescCombo, stStock) == 133);

// Combo flags word (wFlags).
constexpr std::uint16_t CHP_COMBO_LISTE = 0x0001;    // a drop-down list: no edit part
constexpr std::uint16_t CHP_COMBO_SIMPLE = 0x0002;   // the list always shown, no button
constexpr std::uint16_t CHP_COMBO_TRI = 0x0004;      // elements sorted
constexpr std::uint16_t CHP_COMBO_AUTOH = 0x0008;    // the edit part scrolls horizontally
constexpr std::uint16_t CHP_COMBO_VSCROLL = 0x0010;  // the list has a vertical scroll bar
constexpr std::uint16_t CHP_COMBO_TABLE = 0x0080;    // a column of a table
constexpr std::uint16_t CHP_COMBO_OBLIGATOIRE = 0x1000;  // an edit part left empty refuses the move
// Kind of a selector (byType).
constexpr std::uint8_t CHP_OPTIONS_RADIO = 0, CHP_INTERRUPTEURS = 1;

// Input style word (wStyle) of an input field.
constexpr std::uint16_t CHP_SAISIE_VSCROLL = 0x0001;
constexpr std::uint16_t CHP_SAISIE_HSCROLL = 0x0002;
constexpr std::uint16_t CHP_SAISIE_AUTOH = 0x0004;
constexpr std::uint16_t CHP_SAISIE_AUTOV = 0x0008;
constexpr std::uint16_t CHP_SAISIE_CACHEE = 0x0020;
constexpr std::uint16_t CHP_SAISIE_TABLE = 0x0080;
constexpr std::uint16_t CHP_SAISIE_MAJUSCULES = 0x0100;
constexpr std::uint16_t CHP_SAISIE_MINUSCULES = 0x0200;
// Description flags (wFlags) of an input field.
constexpr std::uint16_t CHP_SAISIE_TOUT = 0x0800;
constexpr std::uint16_t CHP_SAISIE_OBLIGATOIRE = 0x1000;
constexpr std::uint16_t CHP_SAISIE_RETOUR = 0x2000;
constexpr std::uint16_t CHP_SAISIE_ZERO_VIDE = 0x8000;

// Mask options (wOptionsMasque) of an input field.
constexpr std::uint16_t CHP_MASQUE_SUIVANT = 0x0040;    // the focus moves on when the field is full
constexpr std::uint16_t CHP_MASQUE_VIDE_ZERO = 0x8000;  // nothing shown for a zero value

// Image flags (wFlags): the picture's cell gives the control's size; the
// picture is a strip of cells shown one after the other (animated).
constexpr std::uint16_t CHP_IMAGE_TAILLE_CELLULE = 0x0001;

// Looks of a push button (cAspect): a frame, a raised face, a strip of
// pictures (one per state), the same with a focus line.
enum : std::uint8_t { CHP_ASPECT_CADRE, CHP_ASPECT_RELIEF, CHP_ASPECT_BANDE = 2, CHP_ASPECT_BANDE_FOCUS = 4 };

// Button kinds.
enum : std::uint8_t { CHP_BOUTON_NORMAL, CHP_BOUTON_VALIDATION, CHP_BOUTON_AIDE, CHP_BOUTON_ANNULATION, CHP_BOUTON_INTERRUPTION };

// Run-time bits of a push button's look flags (wFlags): the frame its last
// drawing left on the screen, one pixel or the default button's two.
constexpr std::uint16_t CHP_BOUTON_CADRE = 0x4000;
constexpr std::uint16_t CHP_BOUTON_CADRE_DEFAUT = 0x8000;
constexpr std::uint16_t CHP_BOUTON_CADRES = CHP_BOUTON_CADRE | CHP_BOUTON_CADRE_DEFAUT;

}  // namespace kv
