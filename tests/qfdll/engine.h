// The engine as an outside program binds it: KVQF416 (or KVQF432) loaded by
// name and its exports looked up by name.
#pragma once

#include <cstdint>
#include <string>

#include "qfdll/etat.h"
#include "qfdll/kvd.h"
#include "win/types.h"

namespace qftest {

using u16 = std::uint16_t;
using i16 = std::int16_t;

struct Engine {
  win::HINSTANCE h = 0;
  u16 (*WDLLGUSI)(u16*, u16*) = nullptr;
  u16 (*WDLLINIT)(u16) = nullptr;
  void (*WDLLQUIT)(u16) = nullptr;
  void (*WDLLBUF)(u16, void*) = nullptr;
  i16 (*ZO4)(u16*, void*) = nullptr;
  void (*MEMCOPY)(void*, const void*, u16) = nullptr;
  void (*FARTOLONG)(std::int32_t*, const void*) = nullptr;
  u16 (*WSIPSETKVD)(u16, const kv::qf::ANA_Reference*, u16*) = nullptr;
  i16 (*WSIPERR)(u16, const char*, const char*, char*) = nullptr;
  void (*WSIPGRAVE)(u16, i16*) = nullptr;
  u16 (*WSIPSUBSTR)(u16, const char*, const char*) = nullptr;
  u16 (*WSIPSUBSTN)(u16, const char*, const char*) = nullptr;
  u16 (*WSIPPASSE)(u16, const char*, const char*, u16, const char*, u16, const char*, u16) = nullptr;
  void (*WSIPLGCLE)(const char*, u16*) = nullptr;
  i16 (*NQFINITKVD)(kv::qf::ANA_Reference*, i16*, i16*, i16*, const char*) = nullptr;
  i16 (*NOMBREFICHIER)(kv::qf::ANA_Reference*, i16*, i16*, i16*) = nullptr;
  i16 (*OCTOBRE)(kv::qf::ANA_Reference*, const char*) = nullptr;
  i16 (*PREFIXE)(kv::qf::ANA_Reference*, const char*, char*) = nullptr;
  i16 (*INFOFICHIER)(kv::qf::ANA_Reference*, i16, char*, char*, char*, char*) = nullptr;
  i16 (*NOMBRERUBRIQUE)(kv::qf::ANA_Reference*, const char*, i16*) = nullptr;
  i16 (*INFORUBRIQUE)(kv::qf::ANA_Reference*, const char*, i16, kv::qf::ANA_InfoRubrique*) = nullptr;
  i16 (*NOMBRECLE)(kv::qf::ANA_Reference*, const char*, i16*) = nullptr;
  i16 (*INFOCLE)(kv::qf::ANA_Reference*, const char*, i16, char*, char*, u16*, char*, char*, char*) = nullptr;
  i16 (*FICHIER)(kv::qf::ANA_Reference*, kv::qf::QF_Fichier*, u16*, char*, u16, u16) = nullptr;
  void* Proc(const char* name) const;
};

// A client's table of library names and versions, as clients lay it out.
#pragma pack(push, 1)
struct VersionRow {
  char szNom[13];      // library file name
  char szVersion[9];   // version text and its zero
};
struct VersionTable {
  win::FARPTR lpLignes;  // first row
  std::int16_t nMax;     // highest valid index
  std::uint16_t wMot1, wMot2;  // free words
};
#pragma pack(pop)
static_assert(sizeof(VersionRow) == 22 && sizeof(VersionTable) == 10);

// The engine of the 16-bit form (KVQF416) or the Win32 form (KVQF432),
// loaded once for the test program.
const Engine& Qf16();
const Engine& Qf32();

// An analysis reference for a DOS path.
kv::qf::ANA_Reference Reference(const std::string& dosPath);

}  // namespace qftest
