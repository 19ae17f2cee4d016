// The two forms of messages and window procedures, and the translation
// between them.
//
// A 16-bit procedure receives Win16 numbers and packing, a Win32 procedure
// Win32 ones. A message is translated only when it crosses from one form to
// the other. Control messages are WM_USER+n in the 16-bit form: a 16-bit
// WM_USER+n becomes a control's Win32 message only on its way into a Win32
// procedure that is a control of that kind, so a program's private WM_USER
// messages never reach a control as one of its own.
//
// A procedure handed to a caller of the other form is a thunk: a real
// function of the caller's form that translates and calls the procedure, so
// that it may be called directly, given to CallWindowProc or stored back
// with SetWindowLongPtr (which finds the procedure behind it again).
#pragma once

#include "win/message.h"
#include "user/wnd.h"

namespace win::user {

enum class ControlKind { none, edit, button, combo, statik, list };

// Tells the translation which control a Win32 procedure is.
void RegisterControlProc(w32::WNDPROC proc, ControlKind kind);
ControlKind ControlKindOf(w32::WNDPROC proc);

struct Msg32 {
  w32::UINT msg;
  WPARAM32 w;
  LPARAM l;
};
struct Msg16 {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
// `kind`: the control receiving the message (edit, ...), or none.
Msg32 To32(const Msg16& m, ControlKind kind);
Msg16 To16(const Msg32& m);

// A procedure from a caller of either form (a thunk gives the procedure behind it).
Proc ProcFrom16(WNDPROC p);
Proc ProcFrom32(w32::WNDPROC p);
// The procedure as a caller of that form may call it; null for none.
WNDPROC As16(const Proc& p);
w32::WNDPROC As32(const Proc& p);

}  // namespace win::user
