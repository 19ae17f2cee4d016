// What the OLE fields need of the window engine and the controls, in the
// least form until those are built (see docs/architecture.md, "Waiting for
// their issue"): the names and signatures are those of the window engine's
// and the controls' own calls, in the namespace `attente`, over records of
// their own that hold only what the OLE fields read.
#pragma once

#include <cstdint>

#include "win/message.h"
#include "win/types.h"

namespace kv {

struct OLE_Document;
struct OLE_Objet;

namespace attente {

// The part of a window record the OLE fields use.
struct FEN_Contexte {
  win::HWND hFenetre;              // the window
  win::HINSTANCE hInstance;        // its instance
  win::SEL wSegment;               // the client's data segment
  OLE_Document* pstDocumentOle;    // its OLE document, null none
};

// The part of a control record the OLE fields use.
struct FEN_Objet {
  std::int16_t nType;              // 13: image button
  win::HWND hControle;             // the field's window
  char szNom[21];                  // its name, upper case
  std::uint8_t bOle;               // the description's OLE flag byte (bit 0)
  OLE_Objet* pstObjetOle;          // the description's OLE object
  char szNomImage[261];            // the description's picture file name
  FEN_Contexte* pstFenetre;        // its window
};

constexpr std::int16_t O_BOUTONIMAGE = 13;

// ---- the window engine ----
FEN_Contexte* pstFEN_ContexteCourant();
// The window of a field named in the current window; message 2085 when
// the name is unknown.
win::HWND hFEN_HandleDeNom(const char* name);
// The record of a registered window (its client's data made current).
void* pstFEN_RecordDeHandle(win::HWND hwnd);
FEN_Objet* pstFEN_ObjetDeHandleGlobal(win::HWND hwnd, FEN_Contexte** window);
// Runs the message loop once without waiting.
std::int16_t bRUN_BoucleMessages();
void vRUN_FixeNomImage(FEN_Objet* object, const char* fileName);

// ---- the window loader's OLE part, and the window's close ----
// Enters a window (made current) and its fields; a window with OLE
// fields gets its document and loads each field's object from its picture
// file name.
FEN_Contexte* pstFEN_OuvreFenetre(win::HWND hwnd, win::HINSTANCE instance);
FEN_Objet* pstFEN_AjouteChamp(FEN_Contexte* window, win::HWND field, const char* name, std::uint8_t oleFlag,
                              const char* pictureFile);
void vFEN_ChargeChampsOle(FEN_Contexte* window);
void vFEN_FermeFenetre(FEN_Contexte* window);

// ---- the controls ----
// The button procedure's part for OLE fields: a double click runs the
// field's verb (wParam). Fields are subclassed with it when entered.
win::LRESULT LRUN_TRAITEBOUTON(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace attente
}  // namespace kv
