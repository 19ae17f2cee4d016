// The Win32 spooler's printer calls, in the least form the Win32 print
// module needs until the platform gives them (see docs/architecture.md,
// "Waiting for their issue"): a printer of WIN.INI [devices] opened by
// name, its device mode asked of the platform's driver.
#pragma once

#include "win/printer.h"

namespace win {

// TRUE and a handle for a printer the platform's driver serves.
BOOL OpenPrinter(LPCSTR name, HANDLE* printer, const void* defaults);
// Mode 0: the device mode's size; else DM_IN_BUFFER merges `in` into the
// printer's settings and DM_OUT_BUFFER writes them to `out` (the printer's
// defaults are never changed); IDOK, or -1 for a handle not open.
LONG DocumentProperties(HWND owner, HANDLE printer, LPCSTR device, DEVMODE* out, const DEVMODE* in, DWORD mode);
BOOL ClosePrinter(HANDLE printer);

}  // namespace win
