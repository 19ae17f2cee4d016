// The Win32 print job's calls, as a table that tests replace to see what a
// job sends (null: the platform's own).
#pragma once

#include "win/printer.h"

namespace kv {

struct IMP_Spouleur {
  int (*SetAbortProc)(win::HDC, win::ABORTPROC);
  int (*StartDoc)(win::HDC, const win::DOCINFO*);
  int (*StartPage)(win::HDC);
  int (*EndPage)(win::HDC);
  int (*EndDoc)(win::HDC);
};

void vIMP_FixeSpouleur(const IMP_Spouleur* procs);

}  // namespace kv
