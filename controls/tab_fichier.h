// File tables: a table whose rows show one page of a QF data file's
// records in the order of a key, browsed by one step, the browse machine.
//
// The table only ever holds one page: rows 0 .. rows per page - 1 of its
// hidden list (plus a spare row behind them, the blank template of new
// rows). Each row's element keeps, in its 6-byte fixed attribute part, the
// colour-entry count and the record number of the row's record. The file
// stays positioned on the record of the current row; positions are saved
// as {record number, key image} and restored by repositioning the key on
// that entry, or, when another program deleted the record or changed its
// key, on the first entry at or after the saved image.
//
// Each request (fill the page, next row, page down, insert, write, ...)
// is one run of the machine. Reads go through the database statements
// (HLitPremier, HLitSuivant, HLitPrecedent, HLitDernier on the table's
// file and key) in record-count mode 2 (the file read by the runtime), and
// in mode 3 for a table without reading code; otherwise the table's own
// code for its initialisation, next-row and previous-row events reads, run
// at once with the row of operations set (a table without it reads
// nothing). Each row shown runs the table's display code. Code cannot
// start inside running code: field operations from code reach the machine
// as a step, when the code waits. Engine statuses are run-time errors of
// the request (message 1001 "Error QF n"), never the end of the program; a
// lock the statements' own retries could not pass is offered again or
// cancelled (3954). New rows are added with HAjoute only, so two programs
// adding at once never write over each other's records. A pending new row,
// or a row whose cells were edited, is written before a move leaves it,
// and keeps its text and stays pending when the write fails. The scroll bar's range is scaled to 16 bits while the
// record count keeps its true value.
#pragma once

#include <cstdint>

#include "controls/lst.h"
#include "controls/tab_desc.h"
#include "kv/lien.h"
#include "win/types.h"

namespace kv {

struct FEN_Objet;
struct FEN_Contexte;
struct RUN_Etape;
struct TAB_Tableau;
struct CHP_Operation;

constexpr std::uint16_t TAB_MSG_POSITION = 0x5F6;  // position notification to the cell editor
constexpr std::int16_t TAB_ATTRIBUTS_FICHIER = 6;  // fixed part of a file table's row element
constexpr std::int32_t TAB_PLAGE_MAX = 32767;      // the scroll bar's 16-bit range

// Requests of the browse machine.
enum : std::int16_t {
  TAB_REMPLIT = 1, TAB_SUIVANTE = 2, TAB_PRECEDENTE = 3, TAB_PAGE_SUIVANTE = 4, TAB_PAGE_PRECEDENTE = 5,
  TAB_PREMIER = 6, TAB_VA_LIGNE = 7, TAB_SUPPRIME = 8, TAB_POSITIONNE = 9, TAB_INSERE = 10, TAB_ECRIT = 11,
  TAB_AJOUTE = 12, TAB_AVANT_PAGE = 13, TAB_APRES_PAGE = 14, TAB_DEPLACE = 16, TAB_RAFRAICHIT = 17,
  TAB_DERNIER = 18,
};

#pragma pack(push, 1)
struct TAB_Position {
  std::int32_t lNumEnr;            // record number, 0 none
  char szCle[101];                 // key image (HValCle's 100 bytes), empty without key
};

struct TAB_Parcours {
  Lien<FEN_Objet> pObjet;          // the table object (0 for a table made without one)
  char szFichier[33];              // the data file
  char szNomTable[16];             // the table's name, for messages
  std::int16_t nLignesPage;        // rows per page
  std::int16_t bVide;              // the page holds no record
  std::int16_t nLigneCourante;     // current row, -1 none
  std::int16_t nRemplies;          // rows filled
  std::int16_t nMot8[2];
  std::int16_t nNouvelle;          // 0 none, 1 a new row not written yet, 2 the same added at the end
  win::FARPTR lpEnreg;             // the file's record buffer and its size, taken when a row is written
  std::uint16_t wTailleEnreg;
  win::FARPTR lpCopie;
  std::int16_t nCible;             // target row of the request under way, -1 none
  std::int16_t nRequeteTouche;     // a row key's request, for the focus machine to run; 0 none
  std::int16_t bFin;               // end marker (TableFin): a read finds no record
  std::int16_t nDoublon, nBloque, nIntegrite;  // h. variables saved around a request
  std::int16_t bCourante;
  std::int16_t nLigneSauvee;       // the row to come back to
  std::int32_t lNumCourant, lNumLu;
  std::int32_t lCompteur;          // records still to pass in a move
  TAB_Position stPos[2];           // two saved positions
  std::int16_t nMot21[2];
  std::int16_t bModeAjout;
  std::int16_t nLigneRetour;       // the row a refill makes current, -1 none
  std::uint16_t hDynSauves;
  std::int16_t nNouvelleSauvee;
  LST_RefElement dwReserve;        // the spare row's element
  std::int32_t lDefilement;        // a dragged thumb's move in records (signed), kept for the focus machine
  std::int16_t nSens;              // 0 forward, 1 backward
  std::int16_t nModeCompte;        // 0 none, 1 given by the program, 2 read from the file, 3 counted
  std::int32_t lNbEnr;             // record count (its true value)
  std::int32_t lPasses;            // records passed in the last move
  std::int16_t nRafraichit;        // last refresh kind (35 or 36)
  std::int16_t nLigneAvant;        // current row before the last move
  std::int32_t lPremier;           // number of the first record shown, from 0
  // --- the links the machine works through ---
  Lien<TAB_Tableau> pTableau;      // the table description
  Lien<LST_StockElements> pStock;  // the store of the hidden list's rows
  std::int16_t bRefus;             // refusal indicator (TableRefuse)
};
#pragma pack(pop)
static_assert(sizeof(TAB_Parcours) <= TAB_TAILLE_PARCOURS);

std::int16_t nTAB_TailleParcours();
// Fills a zeroed browse record for a table: its description (file name,
// key item, rows per page; the hidden list and its store hold rows per page
// + 1 items of a 6-byte attribute part); the row of saved position 0 -1.
void vTAB_InitParcours(TAB_Parcours* p, FEN_Objet* object, TAB_Tableau* table, LST_StockElements* store,
                       const char* name);
// At window opening, for every table: its columns' link kinds from their
// bound item names ("FILE.ITEM"; "#..." computed by the program); a table
// bound to a file ("FILE.KEY") or with a column linked to an item becomes a
// file table (its store of 6-byte attributes, rows per page + 1 empty rows,
// flag, file and key, browse record, the file source installed). 1, or 0
// when its rows cannot be prepared.
std::int16_t nTAB_PrepareFichier(FEN_Objet* table);
bool bTAB_EstFichier(const FEN_Objet* object);
TAB_Parcours* pstTAB_Parcours(const FEN_Objet* object);

// Runs one request to its end: 3 done, 0 stopped (an error reported or
// nothing to read).
std::int16_t nTAB_Requete(TAB_Parcours* p, std::int16_t request);
// Prepares the browse step (phase = request) for the window's step
// machine; 2.
std::int16_t nTAB_LanceParcours(FEN_Objet* table, std::int16_t request);
// The row change of a file table's focus move, run at once: a row key's
// or the scroll bar's request (next or previous row or page, a row key's
// thumb set as the scroll bar's; the first or last record; a dragged
// thumb's move), else the request that selects `row`.
void vTAB_ChangeLigneFichier(FEN_Objet* table, std::int16_t request, std::int16_t row);
// True for the requests that move a file table's current row by the
// browse machine itself (the row keys' and the scroll bar's).
bool bTAB_RequeteMouvement(std::int16_t request);
// The browse step: runs its request; 3.
std::int16_t nBoucleTabFichier(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);

// A WM_VSCROLL code on a file table (the thumb's position for
// SB_THUMBPOSITION and SB_THUMBTRACK): the thumb set (mode 0) and the
// request it makes, 0 for none; `row` the row it aims at (never the
// current one, so that the row is left); a dragged thumb's move in records
// kept in the browse record for vTAB_ChangeLigneFichier.
std::int16_t nTAB_RequeteDefilement(TAB_Parcours* p, std::uint16_t code, std::int16_t position, std::int16_t* row);
// The same request run at once, without the row codes (code is running);
// 3, or 0 for none.
std::int16_t nTAB_DefilementFichier(TAB_Parcours* p, std::uint16_t code, std::int16_t position);
// The scroll bar's range and position for the record count (modes 1 to
// 3), scaled to 16 bits past 32,767.
void vTAB_PlageFichier(const TAB_Parcours* p, std::int16_t* range, std::int16_t* position);
// The first shown + current row's record position of a thumb position.
std::int32_t lTAB_PositionPouce(const TAB_Parcours* p, std::int16_t position);

// TableMode: mode 0 to 4 with its argument text; the result (the record
// count, or in mode 4 the record position).
std::int32_t lTAB_ModeFichier(TAB_Parcours* p, std::int16_t mode, const char* argument);
// The field operations of a file table (`nCHP_Manip` of a table whose
// browse record is set); 3, or 2 when a step was prepared.
std::int16_t nTAB_ManipFichier(FEN_Objet* table, CHP_Operation* op, std::int16_t host);

// The neighbour reads and the database statements (reads, saved and
// restored positions, writes) the client's file tables have made: the
// benchmarks count the engine's work per request with them.
std::int32_t lTAB_LecturesParcours();
std::int32_t lTAB_InstructionsParcours();

// Rows: the record number kept by a row's element, the row's text.
std::int32_t lTAB_NumEnrLigne(const TAB_Parcours* p, std::int16_t row);
const char* pszTAB_TexteLigne(const TAB_Parcours* p, std::int16_t row);
// Sets the end marker (TableFin) and the file's out-of-file state.
void vTAB_MarqueFichierParcours(TAB_Parcours* p);

}  // namespace kv
