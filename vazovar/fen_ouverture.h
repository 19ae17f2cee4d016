// Windows: the opening (loading, then the opening step: opening code,
// initialisation code of every control, first focus, message loop), the
// deferred open, the closing (children first, closing code that may refuse,
// focus handed on, destruction), the focus steps, the activation handler,
// and the giving of the focus.
//
// Opening flags: 0x01 modal, 0x02 and 0x04 child kinds (0x04: the parent is
// the calling window's parent), 0x08 and 0x10 description style bits, 0x20
// opened by a host command, 0x40 with 0x20: opened for the host but running
// its own message loop, 0x80 deferred, 0x100 counted in the nesting count,
// 0x200 MDI daughter.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;

// The open request of nFEN_OuvreFenetre.
struct FEN_Demande {
  char szAlias[FEN_NOM];          // alias, empty: the window's own name
  std::int16_t nX, nY;            // wanted position, -1 from the file
  std::uint16_t wFlags;           // opening flags
  FEN_Contexte* pContexte;        // the new record (filled by loading)
};

// A client's start: no host parameters, no cover window.
void vFEN_InitOuverture();
std::int16_t nFEN_OuvreFenetre(const char* file, const char* alias, std::int16_t x, std::int16_t y,
                               std::uint16_t flags);
// 0 loaded, else the step result after the error was reported.
std::int16_t nFEN_ChargeFenetre(const char* file, FEN_Demande* request);
std::int16_t nFEN_PrepareOuverture(std::int16_t phase, FEN_Contexte* window);
std::int16_t nFEN_MachineOuverture(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// The request block of a deferred open, copied by the host's OUVR.
struct FEN_DemandeDifferee {
  char szFichier[FEN_NOM];
  char szAlias[FEN_NOM];
  std::int16_t nX, nY;
  std::uint16_t wFlags;
};
std::int16_t nRUN_PrepareOuvertureDifferee(FEN_DemandeDifferee* request);
std::int16_t nFEN_EtapeOuvertureDifferee(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// The text after a host command's TAB, for the opening code's parameters.
void vFEN_FixeParametresHote(const char* text);

std::int16_t nFEN_PrepareFermeture(std::int16_t row, std::int16_t asked, std::int16_t mode, std::int16_t flag);
std::int16_t nFEN_MachineFermeture(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
std::int16_t bFEN_FermeContexte(FEN_Contexte* record);

std::int16_t nRUN_PrepareFocusGagne(FEN_Contexte* window);
std::int16_t nRUN_PrepareFocusPerdu(FEN_Contexte* window);
std::int16_t nRUN_EtapeFocusGagne(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
std::int16_t nRUN_EtapeFocusPerdu(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
void vFEN_Activation(FEN_Contexte* record, std::int16_t state, win::HWND other);
std::int16_t nFEN_DonneFocus(FEN_Contexte* record, win::HWND target);
FEN_Objet* pstFEN_PremierChamp(FEN_Contexte* record);
FEN_Objet* pstFEN_ObjetSuivant(FEN_Contexte* record, FEN_Objet* control, std::int16_t forward);

// Routines of the opening.
void vFEN_InitLiaisons(FEN_Contexte* record);
std::int16_t bFEN_LieObjets(FEN_Objet* head);
std::int16_t bFEN_OuvreAnalyseFenetre(FEN_Contexte* record);
std::int16_t bFEN_CalculeRecouvrements(FEN_Contexte* record);
std::int16_t nFEN_MontreFenetre(FEN_Contexte* record);

}  // namespace kv
