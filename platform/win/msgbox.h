// Message boxes.
//
// MessageBox records caption, text, style and answer in a journal and
// answers from a script: the answers queued by the tests, then those of the
// environment variable KV_MSGBOX_ANSWERS (comma-separated numbers or the
// words OK, CANCEL, ABORT, RETRY, IGNORE, YES, NO). With no scripted answer
// the box is a dialog on the screen when an X display shows it (or
// MsgBoxOnScreen asked for it), answered by the user; else the box's
// default button answers. With KV_MSGBOX_ECHO set, each box is also printed (UTF-8) on the
// standard error.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace win {

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Texts are ANSI. Returns the button pressed. A scripted answer that is not
// a button of the box's kind is replaced by the default button.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void MessageBeep(UINT kind);

// --- journal and script (the platform's own) ---

struct MsgBoxEntry {
  HWND owner;
  std::string caption;  // ANSI, empty for a null caption
  std::string text;     // ANSI
  UINT style;
  int answer;
};
const std::vector<MsgBoxEntry>& MsgBoxJournal();
void MsgBoxClearJournal();
// Queues answers for the next boxes, first given first used.
void MsgBoxScript(std::initializer_list<int> answers);
void MsgBoxClearScript();
// Shows the boxes without a scripted answer on the screen even headless
// (answered then by input, e.g. an input script).
void MsgBoxOnScreen(bool on);
// True when boxes and dialogs without a scripted answer are shown on the
// screen for a person to answer: an X display shows it, or MsgBoxOnScreen
// asked for it.
bool DialogsOnScreen();
// Count of MessageBeep calls (tests check the beep of failed operations).
DWORD MessageBeepCount();

}  // namespace win
