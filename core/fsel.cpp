// The open/save file selector, answered from a script.
#include "core/fsel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "win/codepage.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/dos.h"
#include "win/format.h"
#include "win/window.h"
#include "win/input.h"
#include "win/msgbox.h"

namespace kv::fsel {

// The selector turns the caller's buffers into a request, records it in a journal, then takes the
// next scripted answer or, when the script is empty, asks the common dialog if dialogs are shown.
// Script answers come from Script() and from an environment variable, through one queue used in
// order. A usable path is split back into the caller's buffers; anything else empties them and
// returns 0. The hook at the end serves the real dialog when the request's flags ask for it.
constexpr std::size_t kPath = 260;

namespace {

struct State {
  std::vector<Answer> script;
  std::vector<Request> journal;
  std::string environment;  // the value of KV_FSEL_ANSWERS last queued
};
State& S() {
  static State s;
  return s;
}

// The answers of the environment, queued once for each value it takes.
void FromEnvironment() {
  const char* env = std::getenv("KV_FSEL_ANSWERS");
  // Comparing with the last value keeps repeated calls from queueing the same answers again. A
  // changed value adds its answers behind those still waiting.
  if (!env || !*env || S().environment == env) return;
  S().environment = env;
  std::string all = env;
  // "C:\A.BMP||#12" queues a path, an empty answer that acts as a cancel, and error 12. The <=
  // lets a final bar count as one more empty answer.
  for (std::size_t at = 0; at <= all.size();) {
    std::size_t bar = all.find('|', at);
    std::string item = all.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    Answer a;
    if (!item.empty() && item[0] == '#')
      a.error = static_cast<std::uint32_t>(std::strtoul(item.c_str() + 1, nullptr, 10));
    else
      a.path = item;
    S().script.push_back(a);
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
}

// Ignores case by the ANSI table; the casts keep accented letters from becoming negative values.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return win::AnsiUpperChar(static_cast<win::BYTE>(x)) == win::AnsiUpperChar(static_cast<win::BYTE>(y));
         });
}

// 1-based number of the first pair whose pattern list holds the extension.
std::uint32_t FilterIndex(const std::string& filter, const std::string& ext) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < filter.size()) {
    std::size_t lf = filter.find('\n', at);
    lines.push_back(filter.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  // Lines alternate label and patterns, so only odd ones are searched. With "Images",
  // "*.bmp;*.gif", "Text", "*.txt" and the extension "txt", the match is at i = 3 and gives 3 / 2
  // + 1 = 2. The extension carries no dot; an unknown one gives 1.
  for (std::size_t i = 1; i < lines.size(); i += 2) {
    const std::string& pats = lines[i];
    for (std::size_t dot = pats.find('.'); dot != std::string::npos; dot = pats.find('.', dot + 1)) {
      std::size_t end = pats.find(';', dot);
      std::string tail = pats.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
      if (SameText(tail, ext)) return static_cast<std::uint32_t>(i / 2 + 1);
    }
  }
  return 1;
}

// The file buffer: the given name, reduced to its last component when the
// folder before it is the given folder.
std::string InitialFile(const std::string& file, const std::string& folder) {
  std::size_t sep = file.find_last_of("\\/");
  if (sep == std::string::npos) return file;
  std::string dir = file.substr(0, sep);
  // The file's folder was cut without its separator, so those ending the given folder are dropped
  // before comparing: "C:\DATA\" matches "C:\DATA\A.BMP", which becomes "A.BMP".
  std::string want = folder;
  while (!want.empty() && (want.back() == '\\' || want.back() == '/')) want.pop_back();
  return SameText(dir, want) ? file.substr(sep + 1) : file;
}

// The meaning of bit 4 depends on bit 2: flags 6 require an existing file, while flags 4 require
// an existing folder and ask before overwriting.
std::uint32_t DialogFlags(std::uint16_t flags) {
  std::uint32_t f = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (flags & 2) {
    if (flags & 4) f |= OFN_FILEMUSTEXIST;
  } else {
    f |= OFN_PATHMUSTEXIST;
    if (flags & 4) f |= OFN_OVERWRITEPROMPT;
  }
  if (flags & 8) f |= OFN_ENABLEHOOK;
  return f;
}

// A null output is skipped; any other must hold 260 bytes, whatever the length of the text.
void Put(char* out, const std::string& text) {
  if (!out) return;
  std::size_t n = std::min(text.size(), kPath - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Appends the dialog's error code to the selector's log.
void LogError(std::uint32_t code) {
  std::string line = win::FormatW("Erreur s\xE9lecteur de fichier %ld\n", {static_cast<win::LONG>(code)});
  win::HFILE h = -1;
  // Opening is tried before creating, because creating would empty an existing log. If both fail,
  // the error goes unlogged.
  if (win::dos::Open("C:\\RESFILE.ERR", win::dos::OPEN_ACCESS_READWRITE | win::dos::OPEN_SHARE_DENYWRITE, &h) != 0 &&
      win::dos::Create("C:\\RESFILE.ERR", 0, &h) != 0)
    return;
  win::DWORD pos = 0, done = 0;
  win::dos::Seek(h, 0, win::dos::SEEK_FROM_END, &pos);
  win::dos::Write(h, line.data(), static_cast<win::DWORD>(line.size()), &done);
  win::dos::Close(h);
}

// With no scripted answer and dialogs shown on the screen, the common
// dialog asks the person.
bool FromDialog(const Request& rq, Answer* a) {
  if (!win::DialogsOnScreen()) return false;
  char path[kPath] = {};
  rq.file.copy(path, kPath - 1);
  // The pairs are already separated by zeros. The zero added here and the one from c_str()
  // together end the list.
  std::string filter = rq.filter + '\0';  // the list ends with an empty pair
  win::OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = win::GetActiveWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = rq.filterIndex;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kPath;
  ofn.lpstrInitialDir = rq.folder.empty() ? nullptr : rq.folder.c_str();
  ofn.lpstrTitle = rq.title.empty() ? nullptr : rq.title.c_str();
  ofn.Flags = rq.flags;
  if (rq.flags & OFN_ENABLEHOOK) ofn.lpfnHook = WNDSELECT;
  ofn.lpstrDefExt = rq.defExt.empty() ? nullptr : rq.defExt.c_str();
  // A plain cancel leaves the extended error at 0, which SelectFile treats as a silent refusal.
  win::BOOL ok = rq.save ? win::GetSaveFileName(&ofn) : win::GetOpenFileName(&ofn);
  if (ok)
    a->path = path;
  else
    a->error = win::CommDlgExtendedError();
  return true;
}

}  // namespace

void Script(std::initializer_list<Answer> answers) { S().script.insert(S().script.end(), answers); }
const std::vector<Request>& Journal() { return S().journal; }
void ClearJournal() { S().journal.clear(); }

std::int16_t SelectFile(char* folder, const char* filter, char* file, const char* title, char* ext,
                        std::uint16_t flags, char* out) {
  std::string dir = folder ? folder : "", extension = ext ? ext : "";
  Request rq{(flags & 1) != 0, filter ? filter : "", 0, InitialFile(file ? file : "", dir), dir,
             title ? title : "", extension, DialogFlags(flags)};
  // The index must be found before the line feeds become zeros, since FilterIndex splits on line
  // feeds.
  rq.filterIndex = FilterIndex(rq.filter, extension);
  std::replace(rq.filter.begin(), rq.filter.end(), '\n', '\0');
  S().journal.push_back(rq);

  Answer a;
  FromEnvironment();
  if (!S().script.empty()) {
    a = S().script.front();
    S().script.erase(S().script.begin());
  } else {
    FromDialog(rq, &a);
  }
  // A path that does not fit with its zero is treated like a cancel. Only an answer with an error
  // code is logged and beeps.
  if (a.path.empty() || a.path.size() >= kPath) {
    for (char* p : {out, folder, file, ext}) Put(p, "");
    if (a.error) {
      LogError(a.error);
      win::MessageBeep(0);
    }
    return 0;
  }
  const std::string& path = a.path;
  std::size_t sep = path.find_last_of("\\/:");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  std::string parent = sep == std::string::npos ? "" : path.substr(0, path[sep] == ':' ? sep + 1 : sep);
  // The last dot splits the name: "A.B.TXT" gives "A.B" and "TXT", the extension without its dot.
  std::size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string suffix = dot == std::string::npos ? "" : name.substr(dot + 1);
  Put(folder, parent);
  Put(file, base);
  Put(ext, suffix);
  // The flags choose what `out` receives: 16 the bare name, 32 the name with its extension,
  // neither the full path. 16 wins if both are set.
  if (flags & 16)
    Put(out, base);
  else if (flags & 32)
    Put(out, base + "." + suffix);
  else
    Put(out, path);
  return 1;
}

}  // namespace kv::fsel

KV_EXPORT win::UINT WNDSELECT(win::HWND dlg, win::UINT msg, win::WPARAM w, win::LPARAM l) {
  using namespace win;
  constexpr int kEdit = 1152, kFiles = 1120, kFolder = 1088;
  char text[kv::fsel::kPath] = {};
  if (msg == WM_INITDIALOG) {
    GetDlgItemText(dlg, kEdit, text, sizeof text);
    // The list is searched from its top for an entry beginning with the edit text, which is then
    // replaced by the full entry. Empty text skips the search.
    LRESULT i = *text ? SendDlgItemMessage(dlg, kFiles, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text))
                      : LB_ERR;
    if (i != LB_ERR) {
      SendDlgItemMessage(dlg, kFiles, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendDlgItemMessage(dlg, kFiles, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      SetDlgItemText(dlg, kEdit, text);
    }
  } else if (msg == WM_COMMAND && w == kFiles && HIWORD(static_cast<DWORD>(l)) == LBN_SELCHANGE) {
    char entry[kv::fsel::kPath] = {};
    LRESULT i = SendDlgItemMessage(dlg, kFiles, LB_GETCURSEL, 0, 0);
    if (i == LB_ERR ||
        SendDlgItemMessage(dlg, kFiles, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry)) <= 0)
      return 0;
    int n = GetDlgItemText(dlg, kFolder, text, sizeof text);
    std::string path = text;
    // The length is tested first, as back() is not allowed on an empty string.
    if (n == 0 || path.back() != '\\') path += '\\';  // the root's folder text ends with one
    path += entry;
    // SendMessage returns only after the parent has handled the message, so the local path is
    // valid for that time only.
    SendMessage(GetParent(dlg), kv::fsel::kPathChosen, 0, reinterpret_cast<LPARAM>(path.c_str()));
  }
  return 0;
}
