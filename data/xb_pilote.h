// The xBase driver's entry cells of a client and the glue's calls through
// them: every call clears the driver's error state before and after it.
#pragma once

#include <cstdint>

#include "data/xb.h"
#include "kv/kvdb.h"
#include "win/types.h"

namespace kv {

struct XB_Cellules {
#define XB_CELLULE(n) decltype(&::n) n;
  KVDB_ENTRIES(XB_CELLULE)
#undef XB_CELLULE
};

struct XB_Pilote {
  win::HINSTANCE hModule;
  std::uint16_t bCharge;
  XB_Cellules c;
  std::int16_t wModeOuverture;  // ORed into every open mode word
  std::int16_t nDelai;          // tenths of a second after each unlock
};

XB_Pilote& P();

template <class F, class... A>
std::int16_t XbAppel(F f, A... args) {
  P().c.SCESCODE(0);
  std::int16_t r = f(args...);
  P().c.SCESCODE(0);
  return r;
}

enum XB_OpCle { K_ADD, K_DEL, K_FIND, K_TOP, K_BOT, K_NEXT, K_PREV, K_CUR };
// A key operation on the key's index (its handle, or its tag's).
std::int16_t nXB_OpCle(XB_OpCle op, const XB_Cle* k, char* key, std::int32_t* rec, std::int16_t len = 0,
                       std::int16_t mode = 0);
// The key of the data handle's record buffer for this key, into `out`.
std::int16_t nXB_FaitCle(std::int16_t data, const XB_Cle* k, std::uint8_t* out);
std::int16_t nXB_CleNombre(const XB_Cle* k, char* key, double value);
std::int16_t nXB_CleDate(const XB_Cle* k, char* key, const char* date);
// The driver's record buffer of an open data file.
std::uint8_t* pXB_EnregPilote(std::int16_t handle);
void vXB_LibereEnreg(std::uint8_t* buffer);
// A lock another program holds refused an opening: the box and the abandon.
[[noreturn]] void vXB_ErreurBlocage();

}  // namespace kv
