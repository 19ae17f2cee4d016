// The printer output of the 16-bit runtime: the printer context made
// through the driver's ExtDeviceMode, and the document escapes sent as
// printer escapes, the abort procedure and the wait window set at the start.
#if !KV_WIN32

#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "output/imp_etat.h"
#include "win/dc.h"
#include "win/mapping.h"
#include "win/paint.h"
#include "win/task.h"

namespace kv {
namespace {

using ExtDeviceMode16 = std::int16_t (*)(win::HWND, win::HINSTANCE, win::DEVMODE*, win::LPCSTR, win::LPCSTR,
                                         const win::DEVMODE*, win::LPCSTR, win::UINT);

// The job's device mode at `size` bytes (its former bytes kept).
bool TailleDevMode(std::uint16_t size) {
  IMP_Impression& s = I();
  if (!size) return false;
  if (s.wTailleDevMode == size && s.pDevMode) return true;
  auto* block = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(size));
  if (!block) return false;
  std::memset(block, 0, size);
  if (s.pDevMode) {
    std::memcpy(block, s.pDevMode, std::min(size, s.wTailleDevMode));
    bMEM_Libere(s.pDevMode);
  }
  s.pDevMode = block;
  s.wTailleDevMode = size;
  return true;
}

}  // namespace

win::HDC hIMP_CreeDCImprimante() {
  IMP_Impression& s = I();
  const win::HWND owner = hIMP_FenetreProprietaire();
  if (s.pDevMode && s.wTailleDevMode >= sizeof(win::DEVMODE)) {
    const auto* dm = reinterpret_cast<const win::DEVMODE*>(s.pDevMode);
    if (dm->dmDefaultSource == win::DMBIN_TRACTOR || dm->dmDefaultSource >= win::DMBIN_USER) s.decalageHautMin = 0;
  }
  char driver[24];
  std::snprintf(driver, sizeof driver, "%s.DRV", s.szPilote);
  const win::HINSTANCE lib = win::LoadLibrary(driver);
  if (lib < 32) return 0;
  const auto edm = reinterpret_cast<ExtDeviceMode16>(win::GetProcAddress(lib, reinterpret_cast<win::LPCSTR>(90)));
  if (edm) {
    // The job's settings merged with the driver's, never made its defaults.
    const std::int16_t size = edm(owner, lib, nullptr, s.szDevice, s.szPort, nullptr, nullptr, 0);
    if (size > 0 && TailleDevMode(static_cast<std::uint16_t>(size))) {
      auto* dm = reinterpret_cast<win::DEVMODE*>(s.pDevMode);
      edm(owner, lib, dm, s.szDevice, s.szPort, dm, nullptr, win::DM_COPY | win::DM_MODIFY);
    }
  }
  // The orientation asked for this job goes to a copy for its context: the
  // job's settings stay as they were for the next one.
  std::uint8_t* oriented = nullptr;
  if (s.nOrientation && s.pDevMode && (oriented = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(s.wTailleDevMode)))) {
    std::memcpy(oriented, s.pDevMode, s.wTailleDevMode);
    auto* dm = reinterpret_cast<win::DEVMODE*>(oriented);
    dm->dmFields |= win::DM_ORIENTATION;
    dm->dmOrientation = s.nOrientation == 2 ? win::DMORIENT_LANDSCAPE : win::DMORIENT_PORTRAIT;
    if (edm) edm(owner, lib, dm, s.szDevice, s.szPort, dm, nullptr, win::DM_COPY | win::DM_MODIFY);
  }
  win::FreeLibrary(lib);
  const char* port = (s.pd.Flags & win::PD_PRINTTOFILE) ? "FILE" : s.szPort;
  s.bDCPropre = 1;
  const win::HDC dc = win::CreateDC(s.szPilote, s.szDevice, port, oriented ? oriented : s.pDevMode);
  if (oriented) bMEM_Libere(oriented);
  return dc;
}

std::int16_t nIMP_EscapeImprimante(win::HDC hdc, std::int16_t code, const char* name, std::int16_t final) {
  IMP_Impression& s = I();
  switch (code) {
    case IMP_STARTDOC: {
      win::SetMapMode(hdc, win::MM_TEXT);
      win::Escape(hdc, win::SETABORTPROC, 0, reinterpret_cast<const void*>(&VABORTPROCRUNTIME), nullptr);
      if (s.bOptionAttente && !bIMP_CreeAttente()) return 0;
      return static_cast<std::int16_t>(win::Escape(hdc, win::STARTDOC, static_cast<int>(std::strlen(name) + 1), name, nullptr));
    }
    case IMP_NEWFRAME:
      vIMP_OublieSelections();
      if (!final) vIMP_RafraichitAttente();
      if (s.bPageVide) return 0;
      return static_cast<std::int16_t>(win::Escape(hdc, win::NEWFRAME, 0, nullptr, nullptr));
    default:
      return static_cast<std::int16_t>(win::Escape(hdc, code, 0, nullptr, nullptr));
  }
}

}  // namespace kv

#endif
