// The control record FEN_Objet and its rings.
//
// Every control of an open window (label, input field, button, selector,
// scroll bar, list, combo box, image, image button, message bar, table,
// table column, tab) is one record, owned by its window record. The
// control's type-specific description block lies in the same allocation,
// directly behind the record (a table's record is twice as long: the second
// half heads the ring of its columns), its texts behind the description.
//
// Rings, each circular through the window's pseudo controls:
// - all objects (pSuivant/pPrecedent), headed by the window's first pseudo
//   control, in creation order (a table's columns ring through the table's
//   second half instead);
// - tab order (pTabSuivant/pTabPrecedent), the same head; message bars and
//   objects whose name begins with '#' point at themselves;
// - group (pGroupeSuivant/...), tab members (pMembreSuivant/...), homonyms
//   (pHomonyme): a lone object points at itself.
#pragma once

#include <cstdint>

#include "controls/des.h"
#include "kv/lien.h"
#include "vazovar/chg_desc.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/gdi.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;

// Object types (nType).
enum : std::int16_t {
  O_FENETRE = 1,
  O_LIBELLE = 2,
  O_SAISIE = 3,
  O_SELECTEUR = 4,       // description type of a radio selector
  O_INTERRUPTEURS = 5,   // description type of a check-box selector
  O_BOUTON = 8,
  O_ASCENSEUR = 9,
  O_LISTE = 10,
  O_COMBO = 11,
  O_ICONES = 12,         // a group of icons (class "GROUPICON")
  O_BOUTONIMAGE = 13,
  O_GROUPE = 14,
  O_IMAGE = 15,
  O_MULTISELECT = 16,
  O_BARMESS = 18,
  O_SOUSOBJETS = 19,     // a group of sub-controls (double-length record)
  O_TABLEAU = 20,
  O_FINTABLEAU = 21,
  O_ONGLET = 22,
  O_ONGLET95 = 23,
};

// State byte (cEtat).
constexpr std::uint8_t OBJ_INVISIBLE = 0x01;
constexpr std::uint8_t OBJ_GRISE = 0x02;
constexpr std::uint8_t OBJ_INACTIF = 0x04;
constexpr std::uint8_t OBJ_MODIFIE = 0x08;
constexpr std::uint8_t OBJ_FOCUS_TABLE = 0x10;   // a table takes the focus as a whole, inactive or not
constexpr std::uint8_t OBJ_HORS_TAB = 0x20;      // outside the tab order (labels, images, pseudo objects)
constexpr std::uint8_t OBJ_ETAT_40 = 0x40;       // a further display state: unusable
constexpr std::uint8_t OBJ_AFFICHAGE = 0x47;     // the display state

// Flag word (wFlags).
constexpr std::uint16_t OBJ_ESCAPES = 0x0002;        // caption holds rich-text escapes
constexpr std::uint16_t OBJ_ESCAPES_OPTIONS = 0x0004;
constexpr std::uint16_t OBJ_COMBO_SAISIE = 0x0008;   // drop-down combo with an edit part
constexpr std::uint16_t OBJ_LISTE_TABLE = 0x0010;    // the hidden list holding a table's rows
constexpr std::uint16_t OBJ_MENU = 0x0020;           // the hidden object kept for the window's menu
constexpr std::uint16_t OBJ_LIEN_RESOLU = 0x0040;
constexpr std::uint16_t OBJ_PAR_LIEN = 0x0080;
constexpr std::uint16_t OBJ_SANS_VALIDATION = 0x0100;  // on the head object: no field validation
constexpr std::uint16_t OBJ_LIEN_ECHOUE = 0x0200;
constexpr std::uint16_t OBJ_CADRE_PROPRE = 0x0400;   // the control draws its own frame or relief
constexpr std::uint16_t OBJ_RECOUVRE = 0x0800;       // kept while overlapping controls are clipped
constexpr std::uint16_t OBJ_SANS_LIBELLE = 0x1000;   // input field without a caption
constexpr std::uint16_t OBJ_SANS_LIAISON = 0x2000;   // no Sarbo binding applies
// Words of the second flag word (wFlags2).
constexpr std::uint16_t OBJ2_PSEUDO = 0x0001;         // a pseudo control of the window
constexpr std::uint16_t OBJ2_DETRUIT = 0x2000;        // being destroyed
constexpr std::uint16_t OBJ2_CLIC_HOTE = 0x0020;      // its click is reported to the host program
constexpr std::uint16_t OBJ2_GARDE_FOCUS = 0x0100;    // keep the keyboard focus after validation
constexpr std::uint16_t OBJ2_GARDE_FOCUS2 = 0x0200;   // the same, set by a validation without checks

#pragma pack(push, 1)
// The link of a control to a data item or variable.
struct CHP_Lien {
  char szFichier[21];          // file or variable part ('#' first: a column computed by the program)
  char szRubrique[21];         // item part
  std::int16_t nNiveaux;       // file links from the window's file to the item
  std::int16_t nIndices[4];    // indices used with the window's flag FEN_RAFRAICHIR
  std::int16_t nRang;          // element of an array item (rank among homonyms), from 0
  win::FARPTR lpStockage;      // resolved: far address of the storage
  std::uint8_t cType;          //   type code
  std::uint16_t wTaille;       //   element size
  std::uint16_t wNombre;       //   element count
  std::uint16_t wMot;          //   one more word
};
// The animation of a label, button or image.
struct CHP_Animation {
  std::uint16_t wMode;         // 0x03: 1 loop, 3 back and forth; 0x20 play once; 0x40 playing; 0x8000 backwards
  std::int16_t nImages;        // frame count
  std::int16_t nImage;         // current frame
  std::uint16_t wTimer;        // timer id (0 none)
  std::uint16_t wIdentifiant;  // its identifier in the command table
};
constexpr std::uint16_t CHP_ANIME_MODE = 0x03, CHP_ANIME_BOUCLE = 1, CHP_ANIME_VA_VIENT = 3, CHP_ANIME_UNE_FOIS = 0x20,
                        CHP_ANIME_JOUE = 0x40, CHP_ANIME_RETOUR = 0x8000;

struct FEN_Objet {
  // --- the control record, its fields in their stored order ---
  std::int16_t nType;               // O_* object type
  std::int16_t nX, nY;              // rectangle in the window's client coordinates, as created
  std::int16_t nLargeur, nHauteur;
  win::HWND hObjet;                 // object window handle: the STATIC or BUTTON that represents it
  std::uint8_t cEtat;               // OBJ_* state byte
  Lien<std::uint8_t> pDesc;         // description block behind the record
  Lien<FEN_Objet> pSuivant;         // all-objects ring
  Lien<FEN_Objet> pPrecedent;
  Lien<FEN_Objet> pProprio;         // a table: its column-ring head; a column: its table; else 0
  Lien<FEN_Objet> pGroupe;          // head of the group it belongs to
  Lien<FEN_Objet> pOnglet;          // the tab control (or container) that shows it
  DES_Cadre stCadre;                // frame record
  std::uint16_t wFlags;             // OBJ_* flag word
  std::uint8_t bDansTableau;        // 1: a column of a table
  std::int16_t nElement;            // index in its group of repeated fields; a column's number
  Lien<FEN_Objet> pTabSuivant;      // tab-order ring
  Lien<FEN_Objet> pTabPrecedent;
  CHG_DescSource stEntete;          // the control's header from the window description (367 bytes)
  Lien<FEN_Objet> pGroupeSuivant;   // group ring
  Lien<FEN_Objet> pGroupePrecedent;
  Lien<FEN_Objet> pMembreSuivant;   // ring of the members shown by the same tab owner
  Lien<FEN_Objet> pMembrePrecedent;
  std::int16_t nNbInstances;        // elements of a multi-instance object
  win::FARPTR lpInstances;          // far pointers to their records
  EVE_Liaisons stLiaisons;          // its own Sarbo bindings
  std::int16_t nHauteurElement;     // row height of lists and combo boxes (WM_MEASUREITEM)
  std::uint8_t cTaille;             // size-change byte: 0x11 height, 0x44 width may change
  Lien<FEN_Contexte> pFenetre;      // the window record that owns it
  win::HGLOBAL hTas;                // an input field's local heap block
  win::SEL wSegment;                // data segment of the client that owns it
  win::HWND hControle;              // the Windows control that does the work (EDIT, BUTTON, STATIC ...)
  GDI_Couleurs stCouleurs;          // text and background colours with their brush
  GDI_Fond stRemplissage;           // fill cell (drawn opaque when present)
  std::uint8_t cRemplissage;        // fill mode (1 opaque)
  std::uint8_t cRelief[5];          // relief cell: style and colour code
  std::uint8_t cCadre;              // labels: frame kind
  std::int16_t nMargesCadre[4];     // labels: four frame margins (-1 default)
  std::uint16_t wImageEtat;         // images and image buttons: the image state

  // --- the fields the window engine reads and writes ---
  std::uint16_t wFlags2;            // OBJ2_* flags of the engine's own
  Lien<FEN_Objet> pLien1;           // first linked button (validation)
  Lien<FEN_Objet> pLien2;           // second linked button (double click)
  std::uint16_t wIndicesDonnes;     // a bit per pending index given
  std::int16_t nIndices[8];         // pending indices, 0-based, -1 free
  std::int16_t nCodes[CHG_NB_CODES];// code indices into the window's code table (0 none)
  win::FARPTR lpCodeHote;           // its own code for a click reported to the host
  std::uint16_t hAide[3];           // help texts: message bar, box text, box title (window text space)
  std::uint32_t dwAide;             // the 32-bit help number
  Lien<FEN_Objet> pHomonyme;        // next control bearing the same name (ring)
  std::int16_t nRangHomonyme;       // controls of its name before it
  GDI_Fond stFondInitial;           // initial background and text colour entries
  GDI_Couleur stTexteInitial;
  win::FARPTR lpEvenements;         // message bindings made by the window functions
  std::int16_t nSelDebut, nSelFin;  // selection kept for a control in a table
  win::FARPTR lpTexteAffecte;       // an assigned text (block owned here), 0 none
  std::uint16_t hTexte;             // a text number in the window's text space
  std::uint8_t cOptionsTaille[2];   // two size options
  CHP_Lien stLien;                  // link to a data item
  CHP_Animation stAnimation;        // animation record
  std::int16_t nSelection;          // remembered selection of a list or combo (-1 none, -3 changed)
  win::HWND hPartie;                // second window: edit or list part, caption label of a field
  win::FARPTR lpLibelle;            // its caption context with its picture cache, 0 none
};
#pragma pack(pop)

// nCHP_TailleObjet: the record part of a type.
std::uint16_t nCHP_TailleObjet(std::int16_t type);
// The description block of a control, as a record of its kind.
template <class T>
T* pCHP_Description(const FEN_Objet* o) {
  return static_cast<T*>(win::PtrFromFar(o->pDesc.fp, sizeof(T)));
}

// Allocates and links a control record: `textField` is the
// offset, in the description, of a far text pointer whose text is copied
// behind it (-1 none); `frame` the frame description (null: the default).
FEN_Objet* pstCHP_AlloueObjet(std::int16_t type, const win::RECT* rect, const void* description,
                              std::uint16_t length, FEN_Contexte* window, std::int16_t textField,
                              const void* frame);
// Grows the tail behind the record to `n` bytes; the new description
// address, 0 when memory is short.
win::FARPTR lCHP_AgranditObjet(FEN_Objet** object, std::uint16_t n);
void vCHP_MarqueModifie(FEN_Objet* object, std::int16_t on);
std::int16_t bCHP_EstModifie(const FEN_Objet* object);
std::uint16_t lCHP_EtatObjet(const FEN_Objet* object, std::int16_t option);
// Whether a caption holds rich-text escapes.
bool bCHP_TexteEnrichi(const char* text);
std::int16_t bCHP_PeutPrendreFocus(const FEN_Objet* object);
std::int16_t bCHP_EstObjetFocus(const FEN_Objet* object, win::HWND focus);
// A pseudo control of a window: state 0x20, every ring on itself.
FEN_Objet* pstCHP_CreeObjetInterne(FEN_Contexte* window);
// Unlinks an object from the rings it belongs to (destruction).
void vCHP_DelieObjet(FEN_Objet* object);
// The name of the object (its header's).
inline const char* pszCHP_Nom(const FEN_Objet* o) { return o->stEntete.szNom; }

}  // namespace kv
