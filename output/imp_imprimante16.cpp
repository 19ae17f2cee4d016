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

}  // namespace

win::HDC hIMP_CreeDCImprimante() {
  IMP_Impression& s = I();
  const win::HWND owner = hIMP_FenetreProprietaire();
  char driver[24];
  std::snprintf(driver, sizeof driver, "%s.DRV", s.szPilote);
  const win::HINSTANCE lib = win::LoadLibrary(driver);
  if (lib < 32) return 0;
  const auto edm = reinterpret_cast<ExtDeviceMode16>(win::GetProcAddress(lib, reinterpret_cast<win::LPCSTR>(90)));
  if (edm) {
    // The job's settings merged with the driver's, never made its defaults.
    const std::int16_t size = edm(owner, lib, nullptr, s.szDevice, s.szPort, nullptr, nullptr, 0);
    if (size > 0 && bIMP_TailleDevMode(static_cast<std::uint16_t>(size))) {
      auto* dm = reinterpret_cast<win::DEVMODE*>(s.pDevMode);
      edm(owner, lib, dm, s.szDevice, s.szPort, dm, nullptr, win::DM_COPY | win::DM_MODIFY);
    }
  }
  // The orientation asked for goes to a copy for this context only.
  std::uint8_t* oriented = pIMP_PrepareDevMode();
  if (oriented && edm) {
    auto* dm = reinterpret_cast<win::DEVMODE*>(oriented);
    edm(owner, lib, dm, s.szDevice, s.szPort, dm, nullptr, win::DM_COPY | win::DM_MODIFY);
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
