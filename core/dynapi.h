// Object spaces as the runtime's own modules call them: one set of calls,
// named as the 16-bit manager names them, resolved when a form is compiled.
//
// The 16-bit form is the manager of core/dyn.h itself (per-client tables,
// DYN_Espace pointers). The Win32 form (KV_WIN32) is the per-process table
// of win32/dyn.h behind a per-client layer (win32/dynclient.cpp): a space is
// its table index, it belongs to the client that created or loaded it, and
// a call on a space of another client (or no space) is the fatal box 2730,
// as a pointer outside the client's table is in the 16-bit form. A client's
// end is fatal (2743) on a space it still holds.
//
// Callers keep `dyn::Espace` values; a record that keeps a space in a
// 32-bit field stores dwDynReference and reads it back with
// espDynReference. Objects keep the 16-bit limits at this interface (65,520
// bytes an object); the Win32 form holds up to 65,532 objects a space.
#pragma once

#include <cstdint>

#include "core/dyn.h"
#include "core/fic.h"

#if KV_WIN32
#include "win32/dyn.h"
#else
#include "core/dynfile.h"
#include "win/memory.h"
#endif

namespace kv::dyn {

using Handle = DYN_HandleObjet;

#if KV_WIN32

using Espace = w32::DYN_Espace;  // index in the per-process table; 0 none

// Per-client start and end.
void vDynInit();
void vDynTermine();

Espace pstDynCreeEspace(std::uint16_t size);  // the size is the 16-bit data block's: not needed here
void vDynNommeEspace(Espace esp, const char* tag);
void vDynLibereEspace(Espace esp);
std::uint16_t nDynNbObjets(Espace esp);

Handle hDynAjoute(Espace esp, std::uint32_t size);
Handle hDynAjouteCopie(Espace esp, std::uint32_t size, const void* source);
Handle hDynDuplique(Espace esp, Handle h);
std::uint16_t nDynTaille(Espace esp, Handle h);
std::int16_t bDynLibere(Espace esp, Handle h);
void vDynRedimensionne(Espace esp, Handle h, std::uint32_t size);
void vDynFixeType(Espace esp, Handle h, std::uint8_t type);
std::int16_t nDynType(Espace esp, Handle h);
void* pDynObjet(Espace esp, Handle h);
// TRUE when h names a live object of the space (0: FALSE).
bool bDynObjetValide(Espace esp, Handle h);

// Quiet mode and the failure flag, per client.
void vDynFixeSilencieux(std::int16_t on);
std::int16_t bDynSilencieux();
std::int16_t bDynEchec();

Espace pstDynChargeFichier(const char* name, FIC_Handle conteneur, Handle* root, const std::uint16_t* tailles);

inline std::uint32_t dwDynReference(Espace esp) { return esp; }
inline Espace espDynReference(std::uint32_t word) { return word <= 0xFFFF ? static_cast<Espace>(word) : 0; }

#else

using Espace = DYN_Espace*;

using kv::bDynEchec;
using kv::bDynLibere;
using kv::bDynSilencieux;
using kv::hDynAjoute;
using kv::hDynAjouteCopie;
using kv::hDynDuplique;
using kv::nDynNbObjets;
using kv::nDynTaille;
using kv::nDynType;
using kv::pDynObjet;
using kv::pstDynChargeFichier;
using kv::pstDynCreeEspace;
using kv::vDynFixeSilencieux;
using kv::vDynFixeType;
using kv::vDynInit;
using kv::vDynLibereEspace;
using kv::vDynNommeEspace;
using kv::vDynRedimensionne;
using kv::vDynTermine;

inline bool bDynObjetValide(Espace esp, Handle h) {
  return esp && h >= 2 && h < nDynNbHandles(esp) && fpDynSlot(esp, h) != 0;
}

// A space's entry never moves: its far pointer names it.
inline std::uint32_t dwDynReference(Espace esp) { return esp ? win::FarFromPtr(esp) : 0; }
inline Espace espDynReference(std::uint32_t word) {
  return word ? static_cast<DYN_Espace*>(win::PtrFromFar(word, 1)) : nullptr;
}

#endif

}  // namespace kv::dyn
