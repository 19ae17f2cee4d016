// Small services used all over the runtime: the message pump outside the
// step machine, plain message boxes, binding a library's entry points by
// name, topmost windows, huge copies and the clipboard.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

std::int16_t bUTI_TraiteMessages();
void vUTI_SuspendPompe(std::int16_t flag);
std::int16_t bUTI_PompeSuspendue();
std::int16_t nUTI_BoiteMessage(const char* text, const char* caption, win::UINT style);

// One row of a binding table: an entry's name and the variable to fill.
struct UTI_Liaison {
  const char* pszNom;   // entry-point name
  void** ppFonction;    // receives its address
};
// Binds the rows in order; FALSE at the first missing name (earlier rows
// keep their addresses).
std::int16_t bUTI_LieFonctions(win::HINSTANCE module, const UTI_Liaison* table, std::int16_t count);

std::int16_t bUTI_PremierPlan(win::HWND hwnd, std::int16_t on);
void vUTI_CopieEnorme(void* destination, const void* source, std::uint32_t count);

std::int16_t bUTI_EcritPressePapier(win::UINT format, const void* data, std::uint32_t size);
// A new locked block holding the clipboard's data of the format (the caller
// frees it with bMEM_Libere); null when there is none.
void* pUTI_LitPressePapier(win::UINT format, std::uint32_t* size);

}  // namespace kv
