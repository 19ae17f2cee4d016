// Typing through the runtime's masks against typing into the platform's
// bare EDIT: CHARACTERS characters typed into a date field ("JJ/MM/AAAA")
// and into a numeric field ("+9.999.999,99"), each field cleared when it
// is full. The runtime's way is what an input field with a mask does for
// every key (the text and selection read, the mask applied, the text set
// again, the caret placed); the bare way sends WM_CHAR to an EDIT without
// mask. Prints the time per character of both and their ratio; each figure
// is the best of a few runs.
//
// masques [CHARACTERS] (default 10,000).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_args.h"
#include "controls/masque/msq.h"
#include "win/controls.h"
#include "win/message.h"
#include "win/session.h"
#include "win/window.h"

namespace {

const bench::Usage kUsage{"masques", "[CHARACTERS]",
                          "Types CHARACTERS characters (default 10,000) into a date field and a numeric field,\n"
                          "through the runtime's masks and into the platform's bare EDIT, and prints the time\n"
                          "per character of each and the ratio."};

struct Champ {
  const char* mask;
  std::int16_t kind;
  const char* keys;  // one full field's keys
};
const Champ kChamps[] = {{"JJ/MM/AAAA", kv::MSQ_DATE, "31122026"}, {"+9.999.999,99", kv::MSQ_NUMERIQUE, "-1234567,89"}};

// The runtime's way of one key.
bool Masque(win::HWND edit, const Champ& c, char key) {
  char text[128] = {};
  win::GetWindowText(edit, text, sizeof text);
  auto sel = static_cast<win::DWORD>(win::SendMessage(edit, win::EM_GETSEL, 0, 0));
  auto caret = static_cast<std::int16_t>(win::LOWORD(sel));
  std::int16_t full = 0;
  kv::nMSQ_AppliqueTouche(c.mask, text, key, &caret, static_cast<std::int16_t>(win::HIWORD(sel)), &full, 100, 0,
                          c.kind);
  win::SetWindowText(edit, text);
  win::SendMessage(edit, win::EM_SETSEL, 0, win::MAKELONG(static_cast<win::WORD>(caret), static_cast<win::WORD>(caret)));
  return full != 0;
}

// CHARACTERS keys into the field, cleared whenever one field's keys are in.
void Tape(win::HWND edit, const Champ& c, int count, bool masked) {
  std::string keys = c.keys;
  win::SetWindowText(edit, "");
  for (int i = 0; i < count; ++i) {
    char key = keys[static_cast<std::size_t>(i) % keys.size()];
    if (masked) Masque(edit, c, key);
    else win::SendMessage(edit, win::WM_CHAR, static_cast<unsigned char>(key), 1);
    if (static_cast<std::size_t>(i) % keys.size() == keys.size() - 1) win::SetWindowText(edit, "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int count = static_cast<int>(bench::Number(argc, argv, 1, 10000, 1, 1e7, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  win::session::Open(root.c_str());
  kv::vMSQ_LitIntl();
  win::HWND parent = win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, 300, 60, 0, 0, 0, nullptr);
  win::HWND edit = win::CreateWindow("EDIT", "", win::WS_CHILD | win::WS_VISIBLE | win::ES_AUTOHSCROLL, 4, 4, 200, 20,
                                     parent, 1, 0, nullptr);
  if (!edit) {
    std::fprintf(stderr, "masques: no EDIT\n");
    return 1;
  }
  for (const Champ& c : kChamps) {
    double bare = bench::Best(3, [&] { Tape(edit, c, count, false); });
    double masked = bench::Best(3, [&] { Tape(edit, c, count, true); });
    std::printf("%-14s %d characters: bare EDIT %.2f us, through the mask %.2f us a character (%.2fx)\n", c.mask,
                count, 1000.0 * bare / count, 1000.0 * masked / count, masked / bare);
  }
  win::DestroyWindow(parent);
  return 0;
}
