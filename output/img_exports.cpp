// The exported image calls of the runtime. Each takes the client's key first
// (BEXE_GETINFOIMAGE excepted) and does nothing for a key not registered.
// The Win32 runtime exports them under mixed-case names.
#include <cstring>

#include "core/fic.h"
#include "core/ins.h"
#include "kv/export.h"
#include "kv/segment.h"
#include "output/img_affiche.h"
#include "output/img_cache.h"
#include "output/img_exports.h"
#include "vazovar/fen_outils.h"
#include "win/task.h"

namespace kv {
namespace {

// Entry points through which other programs use the image layer. Each call builds an Entree, whose
// guard takes hold of the segment current at entry before the home segment is selected, and lives
// until the call returns. The client's key is then turned into a selected client, and only after
// that may the image layer run on that client's state. The two sets of exports at the end, one for
// Win32 and one for the 16-bit runtime, forward to the same functions, so behaviour is changed in
// those functions alone.
struct Entree {
  win::SegmentGuard guard{KvSegment()};
  Entree() { KvSegment().Select(KvSegment().Home()); }
};

constexpr std::int16_t ARRET_BRUTAL = 9;

// The descriptor is cleared first, so one still holding a picture must go through FinImage before.
// The flags serve this load only and are not stored in it. A name of kind IMG_AUCUNE gives 0 here,
// where bIMG_Recharge would give 1.
std::int16_t ChargeImage(std::uint16_t key, const char* name, IMG_Image* d, std::uint16_t flags) {
  Entree e;
  if (!d || !bINS_SelectionneClient(key)) return 0;
  vIMG_InitDescripteur(d, name, -1);
  return bIMG_LitImage(d, -1, flags);
}

std::int16_t AfficheImage(std::uint16_t key, IMG_Handle window, IMG_Handle dc, IMG_Image* d, const IMG_Rect* paint,
                          std::int16_t dx, std::int16_t dy) {
  Entree e;
  if (!paint || !bINS_SelectionneClient(key)) return 0;
  // Value-initialised, so bType is 0, which bIMG_PeintFond takes as nothing to paint.
  const IMG_Fond transparent{};
  return bIMG_AfficheImage(dc, window, d, nullptr, paint, &transparent, dx, dy);
}

// Gives 1 for each registered key, even when d is null or had nothing to release.
std::int16_t FinImage(std::uint16_t key, IMG_Image* d) {
  Entree e;
  if (!bINS_SelectionneClient(key)) return 0;
  nIMG_LibereImage(d);
  return 1;
}

std::int16_t FormatReconnu(std::uint16_t key, char* out, std::uint16_t length, std::int16_t tout,
                           const char* caption) {
  Entree e;
  // Tested before the key, since a refused key writes an empty text to out, which therefore needs
  // room for one byte.
  if (!out) return 0;
  if (!bINS_SelectionneClient(key)) {
    out[0] = 0;
    return 0;
  }
  return nIMG_FiltresImages(out, length, tout, caption);
}

std::int16_t TypeImage(std::uint16_t key, const char* name) {
  Entree e;
  // An unregistered key gives the same answer as an unknown file.
  if (!bINS_SelectionneClient(key)) return IMG_INCONNU;
  // The client's text is left as it is (the kind upper-cases its name).
  char copy[FIC_TAILLE_NOM + 1] = {};
  if (name) std::memcpy(copy, name, strnlen(name, FIC_TAILLE_NOM));
  return nIMG_TypeFichier(copy, -1);
}

std::int16_t RemplitInfos(std::uint16_t key, const char* name, std::int16_t conteneur, IMG_Infos* out,
                          std::uint16_t flags) {
  Entree e;
  if (!out || !bINS_SelectionneClient(key)) return 0;
  return bIMG_LitInfos(name, conteneur, out, flags);
}

std::int16_t GetInfoImage(const char* name, char* out, std::int16_t length) {
  Entree e;
  // The length is the buffer's size: the text and its zero fit in it.
  if (!out || length <= 0) return 0;
  // Written before the client is looked for, so a refused call leaves an empty text too.
  out[0] = 0;
#if !KV_WIN32
  // No key is passed, so the client is found through the segment of the calling task; the Win32
  // form selects none.
  if (!bINS_SelectionneClient(wINS_SegmentTache(win::GetCurrentTask()))) return 0;
#endif
  // One byte is held back for the ending zero: a length of 80 passes 79, and 1 passes 0.
  pszIMG_InfoImage(name, out, static_cast<std::uint16_t>(length - 1));
  // Failure is known only from the text: anything that begins with BAD gives 0, an empty text
  // gives 1.
  return std::strncmp(out, "BAD", 3) != 0;
}

std::int16_t ArretBrutal(std::uint16_t key) {
  Entree e;
  if (!bINS_SelectionneClient(key)) return 0;
  vFEN_FixeCodeArret(ARRET_BRUTAL);
  return 1;
}

}  // namespace
}  // namespace kv

using kv::IMG_Handle;
using kv::IMG_Image;
using kv::IMG_Infos;
using kv::IMG_Rect;

#if KV_WIN32
KV_EXPORT std::int16_t bEXE_ChargeImage(std::uint16_t key, const char* name, IMG_Image* d, std::uint16_t flags) {
  return kv::ChargeImage(key, name, d, flags);
}
KV_EXPORT std::int16_t bEXE_AfficheImage(std::uint16_t key, IMG_Handle window, IMG_Handle dc, IMG_Image* d,
                                         const IMG_Rect* paint, std::int16_t dx, std::int16_t dy) {
  return kv::AfficheImage(key, window, dc, d, paint, dx, dy);
}
KV_EXPORT std::int16_t bEXE_FinImage(std::uint16_t key, IMG_Image* d) { return kv::FinImage(key, d); }
KV_EXPORT std::int16_t nEXE_FormatReconnu(std::uint16_t key, char* out, std::uint16_t length, std::int16_t tout,
                                          const char* caption) {
  return kv::FormatReconnu(key, out, length, tout, caption);
}
KV_EXPORT std::int16_t nEXE_TypeImage(std::uint16_t key, const char* name) { return kv::TypeImage(key, name); }
KV_EXPORT std::int16_t bEXE_RemplitInfos(std::uint16_t key, const char* name, std::int16_t conteneur,
                                         IMG_Infos* out, std::uint16_t flags) {
  return kv::RemplitInfos(key, name, conteneur, out, flags);
}
KV_EXPORT std::int16_t bEXE_GetInfoImage(const char* name, char* out, std::int16_t length) {
  return kv::GetInfoImage(name, out, length);
}
KV_EXPORT std::int16_t EXE_ArretBrutal(std::uint16_t key) { return kv::ArretBrutal(key); }
#else
// The argument lists must stay equal to the declarations in img_exports.h, which give these names
// C linkage.
KV_EXPORT std::int16_t BEXE_CHARGEIMAGE(std::uint16_t key, const char* name, IMG_Image* d, std::uint16_t flags) {
  return kv::ChargeImage(key, name, d, flags);
}
KV_EXPORT std::int16_t BEXE_AFFICHEIMAGE(std::uint16_t key, IMG_Handle window, IMG_Handle dc, IMG_Image* d,
                                         const IMG_Rect* paint, std::int16_t dx, std::int16_t dy) {
  return kv::AfficheImage(key, window, dc, d, paint, dx, dy);
}
KV_EXPORT std::int16_t BEXE_FINIMAGE(std::uint16_t key, IMG_Image* d) { return kv::FinImage(key, d); }
KV_EXPORT std::int16_t NEXE_FORMATRECONNU(std::uint16_t key, char* out, std::uint16_t length, std::int16_t tout,
                                          const char* caption) {
  return kv::FormatReconnu(key, out, length, tout, caption);
}
KV_EXPORT std::int16_t NEXE_TYPEIMAGE(std::uint16_t key, const char* name) { return kv::TypeImage(key, name); }
KV_EXPORT std::int16_t BEXE_REMPLITINFOS(std::uint16_t key, const char* name, std::int16_t conteneur,
                                         IMG_Infos* out, std::uint16_t flags) {
  return kv::RemplitInfos(key, name, conteneur, out, flags);
}
KV_EXPORT std::int16_t BEXE_GETINFOIMAGE(const char* name, char* out, std::int16_t length) {
  return kv::GetInfoImage(name, out, length);
}
KV_EXPORT std::int16_t EXE_ARRETBRUTAL(std::uint16_t key) { return kv::ArretBrutal(key); }
#endif
