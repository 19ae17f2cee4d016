// The open/save file selector of the common dialogs.
//
// The selector builds the dialog's request as the common dialogs take it
// (filter with NUL separators and the index of the pair that holds the
// extension, a 260-character file buffer, the initial folder, title, default
// extension and flags) and answers from a script, as message boxes do: the
// answers queued by the tests, then those of the environment variable
// KV_FSEL_ANSWERS (entries separated by '|': a path, "#n" for a dialog
// error n, or nothing for cancel); with no scripted answer, the platform's
// open or save dialog when dialogs are shown on the screen (an X display,
// win::MsgBoxOnScreen), else cancel. Flag bit 3 gives the dialog the hook
// WNDSELECT.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kv/export.h"
#include "win/types.h"

// The hook of the selector's dialog (16-bit form): at its start the file
// list's entry that the file-name edit names is selected and written back;
// each change of the list's selection sends the full path to the dialog's
// owner as kv::fsel::kPathChosen (lParam: the path). Answers 0: the
// dialog's own handling goes on.
KV_EXPORT win::UINT WNDSELECT(win::HWND dlg, win::UINT msg, win::WPARAM w, win::LPARAM l);

namespace kv::fsel {

constexpr win::UINT kPathChosen = 0x0400 + 600;  // WM_USER + 600


constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x0002;
constexpr std::uint32_t OFN_HIDEREADONLY = 0x0004;
constexpr std::uint32_t OFN_NOCHANGEDIR = 0x0008;
constexpr std::uint32_t OFN_ENABLEHOOK = 0x0020;
constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x0800;
constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;

// What the dialog was asked (kept for the tests).
struct Request {
  bool save;                // the save dialog, else the open dialog
  std::string filter;       // description/pattern pairs, NUL-separated
  std::uint32_t filterIndex;  // 1-based pair preselected
  std::string file;         // initial contents of the file buffer
  std::string folder;       // initial folder
  std::string title;
  std::string defExt;
  std::uint32_t flags;      // OFN_*
};

// One answer: a chosen path (ANSI DOS form), or cancel (empty path) with an
// optional dialog error code.
struct Answer {
  std::string path;
  std::uint32_t error = 0;
};

void Script(std::initializer_list<Answer> answers);
const std::vector<Request>& Journal();
void ClearJournal();

// The whole dialog (the arguments of bDOS_SelectFile but the module):
// request, answer, outputs split, a failure logged.
std::int16_t SelectFile(char* folder, const char* filter, char* file, const char* title, char* ext,
                        std::uint16_t flags, char* out);

}  // namespace kv::fsel
