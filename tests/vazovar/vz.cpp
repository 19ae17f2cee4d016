/*
 * Builds a small application on the session's drive C: and drives the runtime against it, either
 * from a client in the test's own task or from one running in a spawned task. The scheduler is
 * cooperative here, so whatever waits for another task does so through `Attend`, which yields
 * between checks. Windows are found by the client's key plus a runtime name; input is injected as
 * keys, and results are read back as window text, clipboard text or screen pixels.
 */
#include "vz.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cmd.h"
#include "core/ins.h"
#include "lib/project.h"
#include "../controls/bmp.h"
#include "display/png.h"
#include "lib/style.h"
#include "lib/window.h"
#include "win/clipboard.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/message.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/inject.h"
#include "win/window.h"

namespace vz {

namespace {

std::string Fiche() {
  std::ifstream in(KV_VZ_FICHE);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

const kvhost::Entrees& Entrees() {
  static kvhost::Entrees e{&KVINITINSTANCE, &FININSTANCE, &KVCALLC};
  return e;
}

void Application(const std::string& window, const std::string& project) {
  kvtest::FreshSession();
  Installe(window, project);
}

// The ASSERT macros return from this function only, so the caller goes on after a failure that the
// test framework has recorded. An empty `window` selects the description read by `Fiche`.
void Installe(const std::string& window, const std::string& project) {
  std::filesystem::create_directories(std::string(std::getenv("KV_SESSION")) + "/drive_c/APP");
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APP\\KV.STY", ""), "");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\FICHE.KVW", window.empty() ? Fiche() : window), "");
  kvfix::ProjectDescription p;
  ASSERT_EQ(kvfix::ParseProjectDescription(project, &p), "");
  ASSERT_EQ(kvfix::MakeProject("C:\\APP\\APP.KVP", p), "");
  // Drives count from 0 for A:, so 2 is C:.
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
}

std::uint16_t Client::Key() const { return win::SelectorOf(data()); }

Programme::Programme(std::vector<std::string> commands) : commands_(std::move(commands)) {
  win::TaskSpawn("VZPROG", 1024, Main, this);
  // `done_` is tested as well because a failed registration leaves `key_` at 0, and the wait would
  // otherwise run to its limit.
  Attend([&] { return key_ != 0 || done_; });
}

// The task writes its answers through `this`, so it is given turns to finish before the members
// go.
Programme::~Programme() { Attend([&] { return done_; }); }

void Programme::Main(void* arg) {
  auto* self = static_cast<Programme*>(arg);
  {
    // Done once the client has ended too: its end lets the other tasks run
    // while it pumps its last messages.
    kvhost::Client c(win::GetCurrentTask(), Entrees());
    if (c.Register()) {
      self->key_ = win::SelectorOf(c.data());
      for (const auto& cmd : self->commands_) self->answers_.push_back(c.Send(cmd));
    }
  }
  self->done_ = true;
}

// The limit counts yields, not time. A condition that already holds returns without yielding.
bool Attend(const std::function<bool()>& ready) {
  for (int i = 0; i < 2000; ++i) {
    if (ready()) return true;
    win::Yield();
  }
  return ready();
}

std::string Perime(win::HWND window) {
  auto settle = [] {
    for (int i = 0; i < 200; ++i) win::Yield();
  };
  settle();
  win::gfx::Surface shown = Capture(window);
  // This only marks the screen for repainting; the painting happens while the tasks run in the
  // next `settle`, so the first picture has to be taken before it.
  win::RedrawWindow(0, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN);
  settle();
  win::gfx::Surface fresh = Capture(window);
  win::gfx::png::Difference d = win::gfx::png::Compare(shown, fresh, 0);
  if (!d.sameSize) return "the window changed size";
  if (!d.pixels) return "";
  if (const char* dir = std::getenv("KV_PERIME_DIR")) {  // the two pictures kept, to look at
    win::gfx::png::Save(shown, std::string(dir) + "/perime.png");
    win::gfx::png::Save(fresh, std::string(dir) + "/frais.png");
  }
  const win::gfx::Rect32& b = d.bounds;
  return std::to_string(d.pixels) + " pixels stale within (" + std::to_string(b.left) + "," + std::to_string(b.top) +
         ")-(" + std::to_string(b.right) + "," + std::to_string(b.bottom) + ")";
}

void Pompe() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
}

win::HWND Handle(std::uint16_t key, const char* name) { return HEXE_GETHANDLEFROMKORVANNAME(key, name); }

// Copies screen pixels, so anything lying over the window is in the picture too. With `r.left` at
// 80, screen column 80 lands in column 0.
win::gfx::Surface Capture(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  const win::gfx::Surface& s = win::gfx::Screen();
  win::gfx::Surface out = win::gfx::MakeSurface(r.right - r.left, r.bottom - r.top, 24, 0);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.Row(y - r.top)[x - r.left] = s.Row(y)[x];
  return out;
}

win::HWND Montre(const Programme& p, const char* name) {
  win::HWND h = 0;
  // A window that exists but stays hidden also gives 0, although `h` was set.
  return Attend([&] { return (h = Handle(p.Key(), name)) && win::IsWindowVisible(h); }) ? h : 0;
}

bool FermeAuClavier(const Programme& p) {
  // Alt stays down around the whole F4 stroke, which makes it a system key.
  win::inject::Key(win::VK_MENU, 0, true);
  win::inject::Key(win::VK_F4, 0, true);
  win::inject::Key(win::VK_F4, 0, false);
  win::inject::Key(win::VK_MENU, 0, false);
  return Attend([&] { return p.Done(); });
}

std::string Texte(win::HWND h) {
  char t[256] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

void Presse(const char* text) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_DDESHARE, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(win::GlobalLock(h)), text);
  win::GlobalUnlock(h);
  ASSERT_TRUE(win::OpenClipboard(0));
  win::EmptyClipboard();
  // The clipboard owns the block from here on, so it is not freed.
  win::SetClipboardData(win::CF_TEXT, h);
  win::CloseClipboard();
}

std::string PressePapiers() {
  std::string text;
  if (!win::OpenClipboard(0)) return text;
  if (win::HANDLE h = win::GetClipboardData(win::CF_TEXT)) {
    // The text is copied while the block is locked and the clipboard open; the pointer must not
    // outlive either.
    if (const char* p = static_cast<const char*>(win::GlobalLock(h))) text = p;
    win::GlobalUnlock(h);
  }
  win::CloseClipboard();
  return text;
}

std::string ExecuteClic(kvhost::Client& client, win::HWND out, const std::string& button, kvhost::Reponse* answer) {
  // Reading "-" back shows that the click code left `out` alone.
  win::SetWindowText(out, "-");
  kvhost::Reponse r = client.Send("EXEC/CR,FICHE." + button + "..CLIC");
  if (answer) *answer = r;
  return Texte(out);
}

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

std::string Pastille() {
  return chptest::Bmp(12, 12, [](int x, int y) {
    // Doubled coordinates put the centre between pixels 5 and 6. In row 5, x = 0 gives 121 + 1 =
    // 122, outside, and x = 1 gives 81 + 1 = 82, inside, so the red runs from 1 to 10.
    const int dx = 2 * x - 11, dy = 2 * y - 11;
    return dx * dx + dy * dy < 121 ? 0xFF0000u : 0xFF00FFu;
  });
}

}  // namespace vz
