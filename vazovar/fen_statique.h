// The runtime's own window classes, and the painting of static-type
// objects (labels, the frames and captions of fields) on their static
// windows through the subclass procedure LRUN_TRAITESTATIC.
//
// Classes, registered once per client:
//   0 "KVRBF%04X"    LRUN_TRAITEWINDOW   CS_HREDRAW CS_VREDRAW CS_DBLCLKS, icon "TOPICONE",
//                                         arrow cursor, no background brush, 6 bytes of window extra
//   4 "GROUPICON"    LRUN_TRAITEGROUPICON 5 "BARICON" LRUN_TRAITEBARICON  7 "BARMESS%04X"
// "%04X" is the instance handle under which the client's windows are made.
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"

namespace kv {

enum : std::int16_t { FEN_CLASSE_FENETRE = 0, FEN_CLASSE_GROUPICON = 4, FEN_CLASSE_BARICON = 5, FEN_CLASSE_BARMESS = 7 };

// 1 registered (or already), 0 after message 1028 or for another number.
std::int16_t bFEN_EnregistreClasse(win::HINSTANCE instance, std::int16_t number);
// Unregisters the classes registered (message 1410 for a failure).
void vFEN_LibereClasses();
void vFEN_FixeInstanceDLL(win::HINSTANCE instance);
win::HINSTANCE hFEN_InstanceDLL();
// "%s%04X" with the instance: the name of a runtime class (16 bytes).
const char* pszFEN_NomClasse(win::HINSTANCE instance, const char* stem, char* out);
// The name of the runtime window class of this client.
const char* pszFEN_ClasseRuntime();
// The name of the message-bar class of this client (empty before it is registered).
const char* pszFEN_ClasseBarMess();

// Paints an object by type on a device context (clipped around the
// objects it overlaps when asked).
void vRUN_DessineObjet(win::HDC dc, FEN_Objet* object, const win::RECT* rect, std::int16_t clip);
std::int16_t nRUN_DessineLibelle(win::HDC dc, FEN_Objet* object);

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lRUN_TraiteStatic(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
#define LRUN_TRAITESTATIC lRUN_TraiteStatic
#else
KV_EXPORT win::LRESULT LRUN_TRAITESTATIC(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
#endif
