// Printer handles: the Win32 form of a printer's settings over the
// platform's driver (win/printer.h).
#include <map>
#include <string>

#include "gdi/printer_driver.h"
#include "win/msgbox.h"
#include "win/printer.h"

namespace win {
namespace {

struct Printers {
  std::map<HANDLE, std::string> open;  // handle -> printer name
  HANDLE next = 0;
};

Printers& P() {
  static Printers p;
  return p;
}

// A handle not in use; numbers go round, so a closed one comes back late.
HANDLE NewHandle() {
  Printers& p = P();
  do {
    p.next = static_cast<HANDLE>(p.next + 1);
  } while (p.next == 0 || p.open.count(p.next));
  return p.next;
}

}  // namespace

BOOL OpenPrinter(LPCSTR name, HANDLE* printer, const PRINTER_DEFAULTS*) {
  if (!printer) return FALSE;
  *printer = 0;
  if (!name || !gdi::IsPdfDevice(name)) return FALSE;
  *printer = NewHandle();
  P().open[*printer] = name;
  return TRUE;
}

LONG DocumentProperties(HWND, HANDLE printer, LPCSTR, DEVMODE* out, const DEVMODE* in, DWORD mode) {
  auto it = P().open.find(printer);
  if (it == P().open.end()) return -1;
  if (mode == 0) return sizeof(DEVMODE);
  if ((mode & DM_OUT_BUFFER) && !out) return -1;
  const LPCSTR device = it->second.c_str();
  const std::string port = gdi::PortOfDevice(device);
  const DEVMODE dm = gdi::Settings(device, port.c_str(), (mode & DM_IN_BUFFER) ? in : nullptr);
  if (mode & DM_OUT_BUFFER) *out = dm;
  return IDOK;
}

BOOL ClosePrinter(HANDLE printer) { return P().open.erase(printer) ? TRUE : FALSE; }

}  // namespace win
