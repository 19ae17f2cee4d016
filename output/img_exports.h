// The runtime's exported image calls, as the 16-bit runtime exports them
// (the Win32 runtime gives the same calls mixed-case names, with 32-bit
// handles): each takes the client's key first (BEXE_GETINFOIMAGE excepted)
// and does nothing for a key not registered.
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "output/img_affiche.h"
#include "output/img_cache.h"
#include "output/img_dll.h"

#if !KV_WIN32
extern "C" {
KV_EXPORT std::int16_t BEXE_CHARGEIMAGE(std::uint16_t key, const char* name, kv::IMG_Image* d, std::uint16_t flags);
KV_EXPORT std::int16_t BEXE_AFFICHEIMAGE(std::uint16_t key, kv::IMG_Handle window, kv::IMG_Handle dc,
                                         kv::IMG_Image* d, const kv::IMG_Rect* paint, std::int16_t dx,
                                         std::int16_t dy);
KV_EXPORT std::int16_t BEXE_FINIMAGE(std::uint16_t key, kv::IMG_Image* d);
KV_EXPORT std::int16_t NEXE_FORMATRECONNU(std::uint16_t key, char* out, std::uint16_t length, std::int16_t tout,
                                          const char* caption);
KV_EXPORT std::int16_t NEXE_TYPEIMAGE(std::uint16_t key, const char* name);
KV_EXPORT std::int16_t BEXE_REMPLITINFOS(std::uint16_t key, const char* name, std::int16_t conteneur,
                                         kv::IMG_Infos* out, std::uint16_t flags);
KV_EXPORT std::int16_t BEXE_GETINFOIMAGE(const char* name, char* out, std::int16_t length);
KV_EXPORT std::int16_t EXE_ARRETBRUTAL(std::uint16_t key);
}
#endif
