// The outside image library's six entries, as the runtime binds them by name
// and the library defines them. The library returns pictures in the
// IMG_Cache layout (output/img.h), allocated as global blocks locked once,
// as the runtime's allocation layer makes them, so that the runtime frees
// them as its own; it reads files through the runtime's image-file exports
// (BIMG_OUVREFICLECT ...), so that container members reach it too.
//
// The first argument is the client's data segment; the Win32 form passes 0
// there and has 32-bit handles.
#pragma once

#include <cstdint>

#include "output/img.h"

namespace kv {

#if KV_WIN32
using IMG_Segment = std::uint32_t;
using IMG_Handle = std::uint32_t;
constexpr const char IMG_NOM_EXE[] = "KVEXE432";
#else
using IMG_Segment = std::uint16_t;
using IMG_Handle = std::uint16_t;
constexpr const char IMG_NOM_EXE[] = "KVEXE416";
#endif

struct INS_TableVersions;

using IMG_LectureImage_t = IMG_Cache* (*)(IMG_Segment ds, IMG_Handle owner, const char* name,
                                          std::int16_t conteneur, std::uint16_t flags);
using IMG_FormatReconnu_t = void (*)(char* place, std::uint16_t room);
using IMG_TypeImage_t = std::int16_t (*)(IMG_Segment ds, const char* name, std::int16_t conteneur);
using IMG_InitInstance_t = std::int16_t (*)(IMG_Segment ds, IMG_Handle instance, INS_TableVersions* versions);
using IMG_FinInstance_t = void (*)(IMG_Segment ds);
using IMG_GetMessage_t = char* (*)(IMG_Segment ds, char* out, std::int16_t length);

// Entry names in binding order.
constexpr const char* kIMG_EntreesDll[6] = {"pstIMG_LectureImage", "IMG_FormatReconnu", "nIMG_TypeImage",
                                            "bIMG_InitInstance",   "bIMG_FinInstance",  "pszIMG_GetMessage"};
constexpr std::int16_t IMG_MESSAGE_DLL = 150;

// The runtime's image-file exports, which the library binds from the runtime.
using IMG_OuvreFicLect_t = std::int16_t (*)(const char* name, std::int16_t* h, std::int16_t conteneur);
using IMG_FermeFic_t = std::int16_t (*)(std::int16_t h);
using IMG_LectFic_t = std::uint16_t (*)(std::int16_t h, void* buffer, std::uint16_t count);
using IMG_SeekFic_t = std::int32_t (*)(std::int16_t h, std::int32_t offset, std::int16_t origin);
using IMG_ExisteFic_t = std::int16_t (*)(const char* name);
using IMG_TailleFic_t = std::int32_t (*)(const char* name);

}  // namespace kv
