// The runtime window procedure LRUN_TRAITEWINDOW of the class "KVRBF%04X":
// it binds the window record on creation, offers every message to the
// Sarbo bindings before and after its own processing, filters input while
// the window must take none, and turns Windows messages into runtime
// events, focus moves, painting and sizing.
//
// Private messages: 0x47F (posted to itself at the end of WM_SETFOCUS; only
// bindings see it), 0x4A7 (minimise), 0x4A8 (show without activating),
// 0x658 (answered 1). The registered message "##TEST##" ends the client in
// test mode.
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"

namespace kv {

constexpr fen::UINT FEN_MSG_FOCUS = 0x47F, FEN_MSG_ICONISE = 0x4A7, FEN_MSG_MONTRE = 0x4A8, FEN_MSG_BULLE = 0x658;
// Sent to the runtime's windows when the tooltip colours are to be read again.
constexpr fen::UINT FEN_MSG_COULEURS_BULLE = 0x88;

win::LRESULT lFEN_TraitementDefaut(win::HWND hwnd, FEN_Contexte* record, fen::UINT message, fen::WPARAM wParam,
                                   win::LPARAM lParam);
std::int16_t bFEN_FilleCreee(win::HWND hwnd);
void vFEN_InitMessageTest();
void vFEN_FinMessageTest();
void vFEN_InitSouris();

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lRUN_TraiteWindow(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
#define LRUN_TRAITEWINDOW lRUN_TraiteWindow
#else
KV_EXPORT win::LRESULT LRUN_TRAITEWINDOW(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
#endif
