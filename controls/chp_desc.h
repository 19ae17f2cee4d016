// The description blocks of the control kinds: what window loading and the
// style layer fill (vazovar/chg.h, vazovar/sty.h) and the creators read
// (controls/chp_creation.h). Each block is copied behind its control
// record; its caption follows it there, the block's text pointer re-pointed
// at the copy. Fonts are far pointers to descriptions interned by the style
// layer (vazovar/gdi.h), released when the control goes.
//
// Sizes are fixed (label 373, input field 165, button 406, scroll bar 27,
// selector 200); the rest
// of each block is free for the kinds' later fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/des.h"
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
  std::uint8_t cLibre[165 - 138];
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
  std::uint8_t cLibre[406 - 80 - sizeof(IMG_Image)];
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
static_assert(sizeof(CHP_DescLibelle) == 373 && sizeof(CHP_DescSaisie) == 165 && sizeof(CHP_DescBouton) == 406);
static_assert(offsetof(CHP_DescLibelle, cLibre) == 89 && offsetof(CHP_DescSaisie, cLibre) == 138);
static_assert(offsetof(CHP_DescBouton, stImage) == 80);
static_assert(sizeof(CHP_DescAscenseur) == 27);
static_assert(sizeof(CHP_DescSelecteur) == 200 && offsetof(CHP_DescSelecteur, cLibre) == 119 && sizeof(CHP_Option) == 23);

// Kind byte of a scroll bar: horizontal, and its modification code run at
// once (without waiting for the focus to leave).
constexpr std::uint8_t CHP_ASCENSEUR_HORIZONTAL = 0x01;
constexpr std::uint8_t CHP_ASCENSEUR_IMMEDIAT = 0x02;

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

// Button kinds.
enum : std::uint8_t { CHP_BOUTON_NORMAL, CHP_BOUTON_VALIDATION, CHP_BOUTON_AIDE, CHP_BOUTON_ANNULATION, CHP_BOUTON_INTERRUPTION };

}  // namespace kv
