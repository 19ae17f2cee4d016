// The PDF printer driver's settings: papers, resolutions, DEVMODE, and the
// printers WIN.INI names.
#pragma once

#include <string>

#include "win/printer.h"

namespace win::gdi {

// Whether the driver serves `device`: the driver's own name ("PDF", a
// ".DRV" after it allowed) or a printer of WIN.INI [devices] on it.
bool IsPdfDriver(LPCSTR driver);
bool IsPdfDevice(LPCSTR device);
// The first port WIN.INI [devices] gives a printer ("name=PDF,port,...");
// empty when none.
std::string PortOfDevice(LPCSTR device);

// The settings of `device` on `port`: the driver's defaults, then WIN.INI's
// section "device,port", then `in`'s fields (when given).
DEVMODE Settings(LPCSTR device, LPCSTR port, const DEVMODE* in);
void SaveSettings(LPCSTR device, LPCSTR port, const DEVMODE& dm);

struct Page {
  int dpiX, dpiY;
  int widthTenthsMm, heightTenthsMm;  // as oriented
  int widthPx, heightPx;
};
Page PageOf(const DEVMODE& dm);

}  // namespace win::gdi
