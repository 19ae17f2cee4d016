// Message boxes: a journal and scripted answers, and the box on the screen
// when there is one to see it (an X display, or a program that asks).
#include "win/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <deque>
#include <string>

#include "win/codepage.h"
#include "win/display.h"
#include "controls/ctl_msgbox.h"

namespace win {
namespace {

struct Boxes {
  std::vector<MsgBoxEntry> journal;
  std::deque<int> script;     // queued by tests
  std::deque<int> envScript;  // from KV_MSGBOX_ANSWERS
  bool envRead = false;
  DWORD beeps = 0;
  bool onScreen = false;
};

Boxes& B() {
  static Boxes b;
  return b;
}

int AnswerWord(const std::string& w) {
  static const struct {
    const char* word;
    int id;
  } words[] = {{"OK", IDOK},         {"CANCEL", IDCANCEL}, {"ABORT", IDABORT}, {"RETRY", IDRETRY},
               {"IGNORE", IDIGNORE}, {"YES", IDYES},       {"NO", IDNO}};
  for (const auto& e : words)
    if (strcasecmp(w.c_str(), e.word) == 0) return e.id;
  return std::atoi(w.c_str());
}

void ReadEnvironmentScript(Boxes& b) {
  b.envRead = true;
  const char* env = std::getenv("KV_MSGBOX_ANSWERS");
  if (!env) return;
  std::string all = env;
  std::size_t at = 0;
  while (at < all.size()) {
    auto comma = all.find(',', at);
    std::string w = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (int id = AnswerWord(w)) b.envScript.push_back(id);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

// The buttons of a box kind, in order.
std::vector<int> Buttons(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

void Echo(const MsgBoxEntry& e) {
  if (!std::getenv("KV_MSGBOX_ECHO")) return;
  std::fprintf(stderr, "[%s] %s -> %d\n", AnsiToUtf8(e.caption).c_str(), AnsiToUtf8(e.text).c_str(),
               e.answer);
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  Boxes& b = B();
  if (!b.envRead) ReadEnvironmentScript(b);
  std::vector<int> buttons = Buttons(style);
  std::size_t def = (style & MB_DEFMASK) >> 8;
  int answer = buttons[def < buttons.size() ? def : 0];
  std::deque<int>& queue = b.script.empty() ? b.envScript : b.script;
  if (!queue.empty()) {
    int scripted = queue.front();
    queue.pop_front();
    for (int id : buttons)
      if (id == scripted) answer = id;
  } else if (DialogsOnScreen()) {
    int shown = ctl::MessageBoxDialog(owner, text, caption, style, buttons);
    if (shown > 0) answer = shown;
  }
  b.journal.push_back(MsgBoxEntry{owner, caption ? caption : "", text ? text : "", style, answer});
  Echo(b.journal.back());
  return answer;
}

void MessageBeep(UINT) { ++B().beeps; }

const std::vector<MsgBoxEntry>& MsgBoxJournal() { return B().journal; }

void MsgBoxClearJournal() { B().journal.clear(); }

void MsgBoxScript(std::initializer_list<int> answers) {
  B().script.insert(B().script.end(), answers.begin(), answers.end());
}

void MsgBoxClearScript() {
  B().script.clear();
  B().envScript.clear();
  B().envRead = true;
}

DWORD MessageBeepCount() { return B().beeps; }

void MsgBoxOnScreen(bool on) { B().onScreen = on; }

bool DialogsOnScreen() { return B().onScreen || display::CurrentMode() == display::Mode::x11; }

}  // namespace win
