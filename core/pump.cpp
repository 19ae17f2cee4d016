// Message pump, message boxes, entry binding and clipboard services.
#include "core/pump.h"

#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vazovar/run_timer.h"
#include "win/input.h"
#include "win/message.h"
#include "win/window.h"
#include "win/clipboard.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

// Gives the runtime message pumping, message boxes, entry-point binding, topmost switching and
// clipboard transfer through the win layer. The suspension flag is held per client and is tested
// by the pump before it touches the queue. Both clipboard directions go through one helper that
// copies bytes into a new locked global block; writing then hands that block to the clipboard,
// while reading leaves it with the caller.
struct PompeGlobals {
  std::int16_t bSuspendue;  // message pumping suspended
};
win::PerClient<PompeGlobals> g(KvSegment());

// A moveable block holding a copy of `size` bytes, locked; 0 on failure.
win::HGLOBAL BlocCopie(const void* data, std::uint32_t size, void** locked) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
  if (!h) return 0;
  *locked = win::GlobalLock(h);
  if (!*locked) {
    win::GlobalFree(h);
    return 0;
  }
  win::hmemcpy(*locked, data, static_cast<win::LONG>(size));
  return h;
}

}  // namespace

std::int16_t bUTI_TraiteMessages() {
  // While suspended, messages stay queued, since nothing has been removed yet.
  if (g->bSuspendue) return 0;
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  return 0;
}

void vUTI_SuspendPompe(std::int16_t flag) { g->bSuspendue = flag ? 1 : 0; }
std::int16_t bUTI_PompeSuspendue() { return g->bSuspendue; }

std::int16_t nUTI_BoiteMessage(const char* text, const char* caption, win::UINT style) {
  // The owner is the active window when it is a runtime window; without
  // one the box is task-modal.
  win::HWND owner = win::GetActiveWindow();
  if (owner && !pstFEN_ContexteDeHandle(owner)) owner = 0;
  // Masking leaves only the button set, so icon bits don't matter: MB_OK with an icon (0x40) gives
  // 0 and passes 1, MB_YESNO (4) passes 0.
  vRUN_LanceTimerGestion((style & win::MB_TYPEMASK) == 0 ? 1 : 0);
  int answer = win::MessageBox(owner, text, caption, owner ? style : style | win::MB_TASKMODAL);
  vRUN_ArreteTimerGestion();
  return static_cast<std::int16_t>(answer);
}

std::int16_t bUTI_LieFonctions(win::HINSTANCE module, const UTI_Liaison* table, std::int16_t count) {
  for (std::int16_t i = 0; i < count; ++i) {
    win::FARPROC f = win::GetProcAddress(module, table[i].pszNom);
    if (!f) return 0;
    *table[i].ppFonction = f;
  }
  return 1;
}

std::int16_t bUTI_PremierPlan(win::HWND hwnd, std::int16_t on) {
  // The four zeros are ignored because of the no-move and no-size flags; only the stacking order
  // changes, without activation.
  return win::SetWindowPos(hwnd, on ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                           win::SWP_NOACTIVATE | win::SWP_NOMOVE | win::SWP_NOSIZE);
}

void vUTI_CopieEnorme(void* destination, const void* source, std::uint32_t count) {
  win::hmemcpy(destination, source, static_cast<win::LONG>(count));
}

std::int16_t bUTI_EcritPressePapier(win::UINT format, const void* data, std::uint32_t size) {
  void* locked = nullptr;
  win::HGLOBAL h = BlocCopie(data, size, &locked);
  if (!h) return 0;
  // The clipboard requires an unlocked handle.
  win::GlobalUnlock(h);
  if (!win::OpenClipboard(0)) {
    win::GlobalFree(h);
    return 0;
  }
  bool ok = win::SetClipboardData(format, h) != 0;
  // After a successful call the system owns the block, so it is freed here only on failure.
  if (!ok) win::GlobalFree(h);
  win::CloseClipboard();
  return ok ? 1 : 0;
}

void* pUTI_LitPressePapier(win::UINT format, std::uint32_t* size) {
  if (!win::IsClipboardFormatAvailable(format)) return nullptr;
  if (!win::OpenClipboard(0)) return nullptr;
  win::HANDLE data = win::GetClipboardData(format);
  void* copy = nullptr;
  if (data) {
    win::DWORD bytes = win::GlobalSize(data);
    const void* src = win::GlobalLock(data);
    // Copied before closing, because the clipboard keeps ownership of its handle.
    if (src && !BlocCopie(src, bytes, &copy)) copy = nullptr;
    if (src) win::GlobalUnlock(data);
    // GlobalSize may round up, so the count can exceed the bytes originally stored.
    if (copy && size) *size = bytes;
  }
  win::CloseClipboard();
  return copy;
}

}  // namespace kv
