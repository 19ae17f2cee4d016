// Window records, the registry of open windows and the window-handle map.
//
// Every open window of a client has one window record, FEN_Contexte, and
// every control one control record, FEN_Objet (controls/chp_objet.h). A
// record is one zero-filled block of the memory layer; records link each
// other by far pointers (kv::Lien).
//
// Per client:
// - the context table: rows {key (the window handle once there is one),
//   record}, the current row naming the current window record;
// - the registry of open windows: one array of 306-byte rows used as two
//   tables at once: rows 1..n the name index {name (261), data row}, sorted
//   by name (head rows, named with 0xFE bytes, after every name), and the
//   data rows {record, parent, next and previous sibling, first child, name
//   row} of a tree whose row 0 is the running program's root context and
//   whose sibling rings each start at a head row;
// - the number of registered windows that have a window handle, the last
//   registered window and the counter of generated aliases.
//
// Shared by every client of the process: the window-handle map, rows
// {handle, client data segment, record} sorted by handle, in one block of
// at most 8,191 rows; a window procedure starts with pstFEN_RecordDeHandle,
// which selects the data of the client that owns the window.
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "output/img_cache.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/gdi.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;
struct RUN_Etape;
struct WR_ContexteInterp;
// The interpreter's context is opaque here: its link asks for one byte.
template <>
struct LienTaille<WR_ContexteInterp> {
  static constexpr std::size_t value = 1;
};

// Flag word of a window record (dwFlags).
constexpr std::uint32_t FEN_FERMEE = 0x00000001;           // cleared when the window is asked to close
constexpr std::uint32_t FEN_AVANT = 0x00000002;            // last field move went forward
constexpr std::uint32_t FEN_TAILLE_LIBRE = 0x00000004;     // the next WM_GETMINMAXINFO allows any size
constexpr std::uint32_t FEN_EXTERNE = 0x00000010;          // the window was made elsewhere: not destroyed with the record
constexpr std::uint32_t FEN_DONNE_FOCUS = 0x00000020;      // the runtime is giving the window the focus
constexpr std::uint32_t FEN_OUVERTURE = 0x00000040;        // opening
constexpr std::uint32_t FEN_ACTIVATION_DUE = 0x00000080;   // an activation event is due
constexpr std::uint32_t FEN_AFFICHAGE_LIGNE = 0x00000100;  // a table row's display code runs
constexpr std::uint32_t FEN_AFFICHAGE = 0x00000200;        // display or browse code runs
constexpr std::uint32_t FEN_DIRECT = 0x00000400;           // a step is run at once, outside the driver
constexpr std::uint32_t FEN_ETAPE_EN_ATTENTE = 0x00000800; // a step is pending (ECRA,SAI resumes it)
constexpr std::uint32_t FEN_CACHEE = 0x00001000;           // built hidden, or the object made lies on a tab pane
constexpr std::uint32_t FEN_CHARGEMENT = 0x00002000;       // loading
constexpr std::uint32_t FEN_FERMETURE_HOTE = 0x00004000;   // closing asked by the host
constexpr std::uint32_t FEN_RAFRAICHIR = 0x00008000;       // bound data to refresh (no file links while set)
constexpr std::uint32_t FEN_UNE_PASSE = 0x00010000;        // the message loop runs one pass
constexpr std::uint32_t FEN_FOCUS_CODE = 0x00020000;       // focus moved by code
constexpr std::uint32_t FEN_EVENEMENTS = 0x00040000;       // the window takes runtime events
constexpr std::uint32_t FEN_MONTRE = 0x00200000;           // WM_SHOWWINDOW let through
constexpr std::uint32_t FEN_FOCUS_DEMANDE = 0x00400000;    // code asked for a focus change
constexpr std::uint32_t FEN_ATTENTE = 0x00800000;          // a timed wait runs
constexpr std::uint32_t FEN_ATTENTE2 = 0x01000000;         // a timed wait of the second mode runs: input locked
constexpr std::uint32_t FEN_CELLULE = 0x04000000;          // focus bookkeeping: a cell was hit (cleared before scrolls)
constexpr std::uint32_t FEN_FOCUS_SUIVI = 0x08000000;      // focus bookkeeping of RepriseSaisie
constexpr std::uint32_t FEN_CODE_FERMETURE = 0x10000000;   // in its closing code (the close may be refused)
constexpr std::uint32_t FEN_ICONE_PROPRE = 0x40000000;     // the window owns its icon
constexpr std::uint32_t FEN_CONTEXTE_PROPRE = 0x80000000;  // its interpreter context is its own (not its parent's)
// What the controls call the "second flag word" is the high word of this
// one: its 0x0100 is FEN_ATTENTE2 (input locked while a timed wait runs),
// its 0x0400 FEN_CELLULE (cleared when a key is offered), its 0x1000
// FEN_CODE_FERMETURE.

// Open flags (wOuverture), as host commands and window functions give them.
constexpr std::uint16_t FEN_MODALE = 0x0001;
constexpr std::uint16_t FEN_FILLE = 0x0002;
constexpr std::uint16_t FEN_FILLE_PARENT = 0x0004;  // child of the calling window's parent
constexpr std::uint16_t FEN_FLOTTANTE = 0x0008;     // floats above its siblings while a sibling is active
constexpr std::uint16_t FEN_PREMIER_PLAN = 0x0010;  // kept in the topmost band
constexpr std::uint16_t FEN_HOTE = 0x0020;          // opened by the host (set by its close request too)
constexpr std::uint16_t FEN_BOUCLE_PROPRE = 0x0040; // opened for the host, runs its own message loop
constexpr std::uint16_t FEN_DIFFEREE = 0x0080;      // deferred open
constexpr std::uint16_t FEN_IMBRIQUEE = 0x0100;     // counted in the nesting count
constexpr std::uint16_t FEN_FILLE_MDI = 0x0200;     // MDI daughter request
constexpr std::uint16_t FEN_VOLETS = 0x0400;        // its tab controls' panes built when first shown

// Display-state word (wEtat), recorded by vFEN_NoteEtat.
constexpr std::uint16_t FEN_ETAT_NORMAL = 0x0004, FEN_ETAT_ZOOM = 0x0008, FEN_ETAT_ICONE = 0x0010;
constexpr std::uint16_t FEN_ETAT_ECRAN = 0x0020, FEN_ETAT_INACTIVE = 0x0040, FEN_ETAT_CACHEE = 0x0080;
constexpr std::uint16_t FEN_ETAT_HORS_ECRAN = 0x0100, FEN_ETAT_IMPOSE = 0x0600;
constexpr std::uint16_t FEN_ETAT_AVEC_PARENT = 0x0400;  // hidden because its parent was iconised

constexpr int FEN_NOM = 261;       // window names, file names
constexpr int FEN_NOM_OBJET = 21;  // control names

#pragma pack(push, 1)
// A row of a window's control-handle index.
struct FEN_HandleObjet {
  win::HWND hwnd;           // control window
  Lien<FEN_Objet> pObjet;   // its control record
};
// A row of a window's control-name index.
struct FEN_NomObjet {
  char szNom[FEN_NOM_OBJET];   // upper-cased name
  Lien<FEN_Objet> pPremier;    // first control of that name (the others follow in its homonym ring)
  std::int16_t nNombre;        // controls of that name
};
// A row of the overlap table: a control, its rectangle, the part to repaint.
struct FEN_Recouvrement {
  Lien<FEN_Objet> pObjet;
  win::RECT rcObjet;
  win::RECT rcRepeint;
};
// A shortcut row: key code, mode, control.
struct FEN_Raccourci {
  std::uint16_t wTouche;       // 0x2000 + letter or digit, or a key code
  std::uint16_t wMode;
  Lien<FEN_Objet> pObjet;
};
// The title drawing record: device context and rectangle.
struct FEN_DessinTitre {
  win::HDC hdc;
  win::RECT rc;
};
// The gauge of the message bar.
struct FEN_Jauge {
  std::uint8_t bAffichee;      // shown
  std::int16_t nPourcent;      // 0 to 100
  std::uint8_t bTexte;         // with a text
  char szTexte[151];           // text (150 characters)
  std::uint32_t dwCouleur1, dwCouleur2;
  Lien<const GDI_Police> pPolice;
  win::RECT rc;                // its place in the bar
};
// FEN_Contexte, the window record (zero-filled when made).
struct FEN_Contexte {
  // --- registry, steps, events ---
  std::uint32_t dwFlags;             // FEN_* flag word
  std::uint16_t wOuverture;          // open flags (FEN_MODALE ...)
  win::HWND hFenetre;                // top-level window; 0 for the root context
  std::int16_t nContexte;            // row in the context table
  win::FARPTR lpSource;              // copy of the source description (CHG_DescFenetre); its spaces owned by loading
  win::FARPTR lpAspect;              // window block (CHG_BlocFenetre, 1,737 bytes): frame, styles, title, background
  Lien<FEN_Contexte> pParent;        // the window it was opened from; 0 for top-level windows
  std::int16_t wMDI;                 // 1 MDI mother, 2 MDI daughter, 0 neither
  Lien<FEN_Objet> pTete;             // first pseudo control: head of the all-objects and tab-order rings
  std::uint16_t nCapHandles;         // control-handle index: capacity (rows)
  std::uint16_t nNbHandles;          // rows in use
  Lien<FEN_HandleObjet> pHandles;    // rows sorted by handle; grows by 100
  std::uint16_t nNbBarres;           // message bars (type 18)
  win::FARPTR lpBarres;              // far pointers to them
  std::int16_t nBarreCourante;       // the current message bar, -1 none
  std::uint16_t nNbListe;            // controls of types 2 and 19 (framed labels, groups)
  win::FARPTR lpListe;               // far pointers to them
  std::uint16_t nNbBarIcones;        // icon bars
  win::FARPTR lpBarIcones;           // far pointers to them
  std::int16_t nBarIconeCourante;    // the current icon bar, -1 none
  Lien<FEN_Objet> pTeteGroupes;      // second pseudo control: head of the group ring
  Lien<FEN_Objet> pTeteOnglets;      // third pseudo control: head of the tab ring
  std::int16_t nLigneRegistre;       // its data row in the registry, 0 none
  char szNom[FEN_NOM];               // name opened under (alias or file name), upper-cased
  std::uint16_t nCapNoms;            // control-name index: capacity (starts at 20, grows by 20)
  std::uint16_t nNbNoms;             // rows in use
  Lien<FEN_NomObjet> pNoms;          // rows sorted by name
  std::uint16_t nNbEtapes;           // step stack: steps
  std::uint16_t nCapEtapes;          // capacity (20 at creation, grows by 20)
  Lien<RUN_Etape> pEtapes;           // the steps
  Lien<WR_ContexteInterp> pInterp;   // interpreter context of the window's code
  std::int16_t nLargeurExt;          // outer size computed at creation
  std::int16_t nHauteurExt;
  std::uint16_t nNbRecouvrements;    // overlap table: rows
  std::uint16_t nCapRecouvrements;   // capacity (5 at creation)
  Lien<FEN_Recouvrement> pRecouvrements;
  win::SEL wSegment;                 // data segment of the owning client
  win::HINSTANCE hInstance;          // instance under which its windows are made
  char szFichier[FEN_NOM];           // its window file name without folder and extension
  std::uint8_t cBoucle;              // loop byte: the poll word of its message loop

  // --- focus and code ---
  Lien<FEN_Objet> pCourant;          // control holding the input
  Lien<FEN_Objet> pDemande;          // control that is to take the focus (next field)
  Lien<FEN_Objet> pPrecedent;        // current control before the last change
  Lien<FEN_Objet> pAlterne;          // control to come back to
  Lien<FEN_Objet> pBoutonCourant;    // push button pressed or focused last
  Lien<FEN_Objet> pBoutonValidation; // cached validation button
  Lien<FEN_Objet> pDernierTableau;   // table clicked last
  std::uint16_t nNbCodes;            // code table: entries (indices 1..n)
  win::FARPTR lpCodes;               // far addresses of compiled code sections
  std::int16_t nCodes[5];            // window codes: opening, closing, focus gained, focus lost, resize
  std::int16_t nImbrication;         // code runs started here and not ended
  EVE_Liaisons stLiaisons;           // bindings of the window itself
  EVE_Liaisons stLiaisonsObjets;     // bindings for every control of the window

  // --- the window procedure, sizes and states ---
  win::RECT rcSauve;                 // outer rectangle saved on moves and restores
  std::uint16_t wEtat;               // display-state word (FEN_ETAT_*)
  win::POINT ptEcran;                // screen position kept while moved off screen
  win::HICON hIcone;                 // its icon (owned when FEN_ICONE_PROPRE)
  win::HWND hClientMDI;              // MDI client of a mother
  Lien<FEN_Contexte> pMere;          // mother of a daughter
  win::HMENU hMenuPropre;            // its own menu
  win::FARPTR lpMenu;                // its menu list entry
  std::int16_t nLargeurLogique;      // logical size of a scrollable window (its description size)
  std::int16_t nHauteurLogique;
  std::int16_t nDefilH, nDefilV;     // scroll positions
  win::POINT ptSouris;               // last mouse position recorded
  win::POINT ptClic;                 // last button press (vCHP_NoteClicSouris)
  std::uint16_t wOptions;            // option word (bFEN_OptionAbsente, vFEN_FixeOption)

  // --- controls ---
  std::uint16_t nIdSuivant;          // control id counter (the first id is 1)
  Lien<FEN_Objet> pTableauEnCours;   // table being built (0 none)
  Lien<FEN_Objet> pComboOuvert;      // open drop-down of a table's combo column
  Lien<FEN_Objet> pClicEnAttente;    // list, combo column or selector clicked last
  Lien<FEN_Objet> pObjetMenu;        // hidden object kept for its menu
  std::uint16_t nNbRaccourcis;       // shortcut table
  Lien<FEN_Raccourci> pRaccourcis;
  char szRemplissage[FEN_NOM_OBJET]; // fill name: with FEN_CHARGEMENT the only object filled at opening
  Lien<FEN_Objet> pTeteVolets;       // ring of old-style tab panes

  // --- drawing ---
  GDI_Couleurs stCouleurs;           // background and text colours of the window
  IMG_ImagesFenetre stImages;        // the nine pictures captions name
  win::FARPTR lpImageFond;           // its own background picture (IMG_Image), 0 none
  win::FARPTR lpDocumentOle;         // its OLE document, 0 none
  std::uint8_t bTitreFormate;        // the title is drawn by the runtime
  char szTitreFormate[601];          // that title
  FEN_DessinTitre stDessinTitre;
  FEN_Jauge stJauge;                 // the message bar's gauge
  win::FARPTR lpTextes;              // the window's text space (help texts), 0 none
  win::FARPTR lpImagesCellules;      // pictures named by its cells and title (GDI_ContexteLibelle), 0 none
};
#pragma pack(pop)

// Registry rows (306 bytes): a name row and a data row at once.
#pragma pack(push, 1)
struct FEN_EntreeRegistre {
  char szNom[FEN_NOM];               // name row: window name (0xFE bytes: a head row)
  std::int16_t nDonnee;              // name row: its data row
  Lien<FEN_Contexte> pContexte;      // data row: the record (0 for a head row)
  std::int16_t nParent;              // data row: parent row
  std::int16_t nSuivant;             // next sibling (ring)
  std::int16_t nPrecedent;           // previous sibling
  std::int16_t nEnfant;              // first child: the head row of its children's ring, 0 none
  std::int16_t nPositionNom;         // its name row; 0 = free data row
  std::uint8_t cLibre[29];
};
// The window-handle map: row 0 the header, rows 1..count.
struct FEN_EntreeHandle {
  win::HWND hwnd;                    // window or task handle (header: capacity)
  win::SEL wSegment;                 // data segment of the owning client (header: count)
  win::FARPTR lpRecord;              // window record or control record
};
#pragma pack(pop)
static_assert(sizeof(FEN_EntreeRegistre) == 306 && sizeof(FEN_EntreeHandle) == 8);
using FEN_Table = FEN_EntreeHandle;

// --- context table ---
// A new record (made current) with its three pseudo controls, null after
// message 1025 when the table cannot grow.
FEN_Contexte* pstFEN_CreeContexte();
// A record (made current) for a window made elsewhere, bound to its handle;
// without `own` it is marked FEN_EXTERNE (the window outlives the record).
// The number current before, or the new record's when none was; -1 (after
// message 1071) without one.
std::int16_t nFEN_LieFenetre(win::HWND hwnd, std::int16_t own);
FEN_Contexte* pstFEN_ContexteCourant();
FEN_Contexte* pstFEN_ContexteCourantValide();
std::int16_t bFEN_ContexteValide(const FEN_Contexte* record);
std::int16_t nFEN_ChangeCourant(std::int16_t number);
std::int16_t bFEN_ActiveContexte(FEN_Contexte* record, std::int16_t code);
std::int16_t nFEN_NumeroCourant();
std::int16_t nFEN_SelectionneParHandle(win::HWND hwnd);
FEN_Contexte* pstFEN_ContexteDeNumero(std::int16_t number);
FEN_Contexte* pstFEN_ContexteDeHandle(win::HWND hwnd);
FEN_Objet* pstFEN_ObjetDeHandle(win::HWND hwnd, const FEN_Contexte* window);
FEN_Objet* pstFEN_ObjetDeHandleGlobal(win::HWND hwnd, FEN_Contexte** window);
std::int16_t bFEN_RectangleContexte(std::int16_t number, win::RECT* out);
std::int16_t bFEN_AjouteObjetListe(FEN_Contexte* window, FEN_Objet* control);
std::int16_t bFEN_RetireObjetListe(FEN_Contexte* window, FEN_Objet* control);
// Appends an icon bar to the window's list of icon bars (the first becomes
// the current one); removed again by bFEN_RetireObjetListe.
std::int16_t bFEN_AjouteBarIcone(FEN_Contexte* window, FEN_Objet* control);
std::int16_t bRUN_EnregistreHandle(win::HWND hwnd, FEN_Objet* control);
// A further window of a control (a table's bars and hidden list) leaves
// the handle map before it is destroyed.
void vFEN_RetireHandleObjet(FEN_Contexte* window, win::HWND hwnd);
// The context table's start and end (window layer).
std::int16_t bFEN_InitContextes();
void vFEN_LibereContextes();
win::HWND hFEN_HandleContexte(std::int16_t number);
void vFEN_FixeHandle(std::int16_t number, win::HWND hwnd);
// The row of a context number (null for a free row).
#pragma pack(push, 1)
struct FEN_LigneContexte {
  win::HWND hCle;                    // window handle once there is one
  Lien<FEN_Contexte> pContexte;      // record, 0 free
};
#pragma pack(pop)
FEN_LigneContexte* pstFEN_LigneContexte(std::int16_t number);
// The flag that a creation found system resources low (cleared at the start).
std::int16_t bFEN_RessourcesBasses();
void vFEN_FixeRessourcesBasses(std::int16_t on);

// --- registry of open windows ---
std::int16_t bFEN_InitRegistre();
void vFEN_LibereRegistre();
// 1 registered; 0 when the name is already registered (3841 is the caller's
// to report) or the registry cannot grow (1067).
std::int16_t bFEN_EnregistreFenetre(FEN_Contexte* record, FEN_Contexte* parent);
// Frees the record's rows (the close step does, once it is destroyed).
void vFEN_RetireFenetre(std::int16_t row);
FEN_Contexte* pstFEN_ChercheFenetre(const char* name);
FEN_Contexte* pstFEN_PremiereFenetre();
FEN_Contexte* pstFEN_ContexteProgramme();
void vFEN_FixeContexteProgramme(FEN_Contexte* record);
std::int16_t nFEN_LigneDeContexte(const FEN_Contexte* record);
FEN_Contexte* pstFEN_ContexteDeLigne(std::int16_t row);
std::int16_t nFEN_ParentDeLigne(std::int16_t row);
FEN_Contexte* pstFEN_EnfantNumero(const FEN_Contexte* record, std::int16_t n);
std::int16_t nFEN_CompteEnfants(const FEN_Contexte* record);
std::int16_t bFEN_EstDescendant(std::int16_t a, std::int16_t b);
std::int16_t nFEN_Parente(std::int16_t a, std::int16_t b);
std::int16_t nFEN_FenetreCible(std::int16_t row, const FEN_Contexte* record);
FEN_Contexte* pstFEN_PremiereActivable(FEN_Contexte* record, const FEN_Contexte* excluded);
std::int16_t nFEN_ModaleInterne(std::int16_t row, win::HWND excluded);
FEN_Contexte* pstFEN_FenetreAActiver(FEN_Contexte* record);
void vFEN_ParcoursInit();
FEN_Contexte* pstFEN_ParcoursSuivant();
void vFEN_ActiveArbre(std::int16_t row, win::HWND excluded, std::int16_t enable);
void vFEN_NoteEtat(FEN_Contexte* record);
// `alias` (261 bytes) gets "A%05u" of the client's counter when the given
// alias, or the file name's name part, is already registered.
void vFEN_AliasAutomatique(const char* fileName, char* alias);
std::int16_t nFEN_NbFenetresAvecHandle();
void vFEN_CompteFenetre(std::int16_t delta);
FEN_Contexte* pstFEN_DerniereFenetre();
void vFEN_FixeDerniereFenetre(FEN_Contexte* record);

// --- controls by name ---
std::int16_t bFEN_IndexeNomObjet(FEN_Objet* control);
FEN_Objet* pstFEN_ChercheObjet(FEN_Contexte* window, const char* name, std::int16_t* count);
FEN_Objet* pstFEN_ElementObjet(FEN_Objet* control, std::int16_t n);
// Splits "window->control" or "window.control[,i...]": the window part (261
// bytes), the control part (21 bytes), `count` indices (-1 absent); FALSE
// for a malformed name.
std::int16_t bFEN_DecoupeNom(const char* name, char* window, char* control, std::int16_t* indices,
                             std::int16_t count);
FEN_Objet* pstFEN_ChercheObjetIndice(FEN_Contexte* window, const char* name, const std::int16_t* indices,
                                     std::int16_t count, std::int16_t* found);
FEN_Objet* pstFEN_ResoudNom(const char* name, FEN_Contexte** window);
win::HWND hFEN_HandleDeNom(const char* name);
// A control repeated in a table (columns bearing one name): the instance
// its pending `indices` choose (the second when given, else the first, that
// index used up and the others moved up), or without them the rank of the
// table's current column in its own name; null outside a table, for a name
// borne once, or a rank beyond the instances.
FEN_Objet* pstFEN_ChoisitInstance(FEN_Objet* control, std::int16_t* indices);
win::HWND hRUN_HandleObjet(const FEN_Objet* control);
FEN_Objet* pstFEN_BoutonValidation(FEN_Contexte* window);
const char* pszFEN_NomFenetre(const FEN_Contexte* window);
// The control's full name: its name, or "name,index" for an element.
const char* pszFEN_NomObjet(const FEN_Objet* control);
win::HWND hFEN_HandleFenetre(const FEN_Contexte* window);

// --- the window-handle map ---
FEN_Table* pstFEN_CreeTableHandles();
void vFEN_FixeTableHandles(FEN_Table* table);
std::int16_t bFEN_LibereTableHandles(FEN_Table* table);
// The record the print windows are entered with: none, but not null (far
// 0xFFFF:0000 in the map).
constexpr win::FARPTR FEN_SANS_RECORD = 0xFFFF0000u;
void* pstFEN_SansRecord();
std::int16_t bFEN_AjouteHandle(win::HWND hwnd, win::SEL segment, const void* record);
std::int16_t bFEN_RetireHandle(win::HWND hwnd);
void* pstFEN_RecordDeHandle(win::HWND hwnd);
// The control record of a control's window: null when the handle names no
// record, or a print window's (a handle value used again may still name one
// until its new window is entered).
inline FEN_Objet* pstFEN_ObjetDeHandle(win::HWND hwnd) {
  void* record = pstFEN_RecordDeHandle(hwnd);
  return record == pstFEN_SansRecord() ? nullptr : static_cast<FEN_Objet*>(record);
}
void vFEN_NettoieTableHandles();
// Rows in the map (tests).
std::uint16_t nFEN_NbHandles();

// --- creation and destruction ---
// Answers the context number of a window, the window handle of a control,
// -1 on failure.
std::int32_t hRUN_CreeObjet(std::int16_t type, std::int16_t x, std::int16_t y, std::int16_t width,
                            std::int16_t height, void* description, const void* aspect, const void* source);
std::int16_t bFEN_DetruitContexte(FEN_Contexte* record);
std::int16_t bFEN_DetruitNumero(std::int16_t number);
std::int16_t bFEN_DetruitTous();
void vFEN_DetruitParHandle(std::int32_t handle);
void vRUN_DetruitObjet(FEN_Contexte* window, FEN_Objet* control);
void vRUN_DetruitObjetComplet(FEN_Objet* control);
std::int16_t bFEN_DetruitObjets(FEN_Contexte* window);

// --- other window operations ---
// reason: 0 the window's own request, 1 its parent was iconised.
void vFEN_AfficheFenetre(FEN_Contexte* record, std::int16_t show, std::int16_t reason);
// The windows of the record's subtree hidden with it as it is minimised
// (`iconise` set), in tree order, or shown again as it is restored.
void vFEN_IconiseArbre(FEN_Contexte* record, std::int16_t iconise);
void vFEN_PremierPlan(FEN_Contexte* record, std::int16_t on);
std::int16_t bFEN_DeplaceParNumero(std::int32_t handle, std::int16_t x, std::int16_t y, std::int16_t width,
                                   std::int16_t height, std::int16_t redraw);
FEN_Objet* pstFEN_FocusPrecedent(const FEN_Contexte* window);
void vFEN_TailleEcran(std::int16_t* width, std::int16_t* height);
void vFEN_NotePremierHandle(win::HWND hwnd);
win::HWND hFEN_PremierHandle();

}  // namespace kv
