// The trace window of the general function library (TraceDebut, Trace,
// TraceFin).
#pragma once

#include "kv/export.h"
#include "vazovar/fen_forme.h"

namespace kv {

// Destroys the client's trace window when it is open (TraceFin, the
// library's reset).
void vLIB_FermeTrace();
// The client's trace window, 0 when none is open.
win::HWND hLIB_FenetreTrace();

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT wndProcTrace(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                    win::LPARAM lParam);
#define WNDPROCTRACE wndProcTrace
#else
KV_EXPORT win::LRESULT WNDPROCTRACE(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam, win::LPARAM lParam);
#endif
