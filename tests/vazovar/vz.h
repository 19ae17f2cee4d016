// What the window engine's tests share: a session with an application
// built by the fixture toolkit (a style sheet, a window file, a project),
// and host clients driving the runtime through its command entry.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "hote.h"
#include "kv/segment.h"
#include "support.h"
#include "vazovar/fen.h"

namespace vz {

// The runtime's entries as an outside host binds them.
const kvhost::Entrees& Entrees();

// The application folder C:\APP of a fresh session, with KV.STY, the window
// FICHE.KVW (described in fiche.txt beside the tests) and the project APP.KVP (by default opening FICHE); the
// current folder.
void Application(const std::string& window = {}, const std::string& project = "window FICHE.KVW\n");
// The same application put into the session already made.
void Installe(const std::string& window = {}, const std::string& project = "window FICHE.KVW\n");

// A registered client in the test's own task.
class Client : public kvhost::Client {
 public:
  Client() : kvhost::Client("VZHOTE", Entrees()) { EXPECT_TRUE(Register()); }
  std::uint16_t Key() const;
};

// A client program run in a task of its own: it registers, sends its
// commands one after the other (each waits while the program runs its
// windows) and keeps the answers; the test's task drives the windows
// meanwhile.
class Programme {
 public:
  explicit Programme(std::vector<std::string> commands);
  ~Programme();
  Programme(const Programme&) = delete;
  Programme& operator=(const Programme&) = delete;
  bool Done() const { return done_; }
  std::uint16_t Key() const { return key_; }
  const std::vector<kvhost::Reponse>& Answers() const { return answers_; }

 private:
  static void Main(void* self);
  std::vector<std::string> commands_;
  std::vector<kvhost::Reponse> answers_;
  std::uint16_t key_ = 0;
  bool done_ = false;
};

// Lets the other tasks run until `ready` (true) or too long (false).
bool Attend(const std::function<bool()>& ready);
// The messages of the test's own task (where a host client's windows
// live) dispatched, as the host's message loop would.
void Pompe();
// The window of a runtime name ("FICHE", "FICHE.NOM") of a client, 0 none.
win::HWND Handle(std::uint16_t key, const char* name);
// A window as the screen shows it, frame included.
win::gfx::Surface Capture(win::HWND window);
// Where the screen over a window (frame included) differs from the same
// screen painted again from scratch, "" nowhere: what the last change left
// stale. The tasks run before each picture; with KV_PERIME_DIR set, both
// pictures of a difference are written there (perime.png, frais.png).
std::string Perime(win::HWND window);
// The program's window of that name once it shows, 0 when it does not.
win::HWND Montre(const Programme& program, const char* name);
// Alt+F4 pressed on the active window; TRUE once the program has ended.
bool FermeAuClavier(const Programme& program);
// A key pressed and released.
void Touche(win::UINT vk);
// `f` run with the data of the client that owns `window` selected; it gets
// the window's record (or control record).
template <class F>
auto DansClient(win::HWND window, F f) {
  win::SegmentGuard guard(KvSegment());
  return f(kv::pstFEN_RecordDeHandle(window));
}
// A window's text (at most 255 characters).
std::string Texte(win::HWND window);
// A red disc of 12 x 12 on magenta, as a 24-bit BMP file's bytes.
std::string Pastille();
// The clipboard emptied and given `text` as CF_TEXT; its CF_TEXT ("" none).
void Presse(const char* text);
std::string PressePapiers();
// The host runs the click code of the button FICHE.`button` (EXEC/CR:
// reports in the result block); the text of `out`, set to "-" first.
std::string ExecuteClic(kvhost::Client& client, win::HWND out, const std::string& button,
                        kvhost::Reponse* answer = nullptr);

}  // namespace vz
