// The PDF printer driver: its papers and resolutions, settings in WIN.INI,
// ExtDeviceMode and DeviceCapabilities.
#include "gdi/printer_driver.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "win/profile.h"

namespace win::gdi {
namespace {

// Answers for the PDF printer: which papers and resolutions it has, what its current settings are,
// and how large a page is in pixels. Settings builds a DEVMODE in layers, from built-in defaults,
// then WIN.INI, then the caller's own fields; SaveSettings writes the result back, and PageOf
// turns it into a page size. ExtDeviceMode and DeviceCapabilities are the entry points for
// programs, and both turn away a device that IsPdfDevice does not recognise. Settings are kept in
// WIN.INI alone, so each call reads them afresh.
struct Paper {
  std::int16_t number;
  const char* name;
  std::int16_t width, height;  // tenths of a millimetre, portrait
};
// DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES each walk this table from the start, so entry i of
// their three outputs is the same paper.
constexpr Paper kPapers[] = {
    {DMPAPER_A4, "A4 210 x 297 mm", 2100, 2970},
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794},
    {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in", 2159, 3556},
    {DMPAPER_EXECUTIVE, "Executive 7 1/4 x 10 1/2 in", 1841, 2667},
    {DMPAPER_A3, "A3 297 x 420 mm", 2970, 4200},
    {DMPAPER_A5, "A5 148 x 210 mm", 1480, 2100},
    {DMPAPER_B5, "B5 182 x 257 mm", 1820, 2570},
    {DMPAPER_ENV_10, "Envelope #10 4 1/8 x 9 1/2 in", 1048, 2413},
    {DMPAPER_ENV_DL, "Envelope DL 110 x 220 mm", 1100, 2200},
};
// DC_ENUMRESOLUTIONS lists these, and Resolution repeats the same numbers for the DMRES_ names, so
// a change here needs one there too.
constexpr int kResolutions[] = {75, 150, 300, 600};
constexpr DWORD kFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE |
                          DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION |
                          DM_TTOPTION;

const Paper* PaperOf(int number) {
  for (const Paper& p : kPapers) {
    if (p.number == number) return &p;
  }
  return nullptr;
}

// WIN.INI [devices] "name=PDF,port": the driver of a printer name.
bool DriverOfDevice(LPCSTR device, std::string* driver) {
  if (!device || !*device) return false;
  char value[128] = {};
  // The default is empty, so a printer with no entry gives length 0 and leaves `driver` untouched.
  if (GetProfileString("devices", device, "", value, sizeof value) == 0) return false;
  char* comma = std::strchr(value, ',');
  if (comma) *comma = 0;
  *driver = value;
  return true;
}

// Settings and SaveSettings must both build the name here, or saved values would not be found
// again. Device "PDF" on "LPT1:" gives "PDF,LPT1:"; a null port keeps the comma, "PDF,".
std::string Section(LPCSTR device, LPCSTR port) {
  return std::string(device ? device : "PDF") + "," + (port ? port : "");
}

// The DMRES_ values are negative, so they cannot clash with a real dpi. Other numbers must match
// the table exactly: 600 stays 600, while 1200 or 0 becomes 300 rather than the nearest entry.
int Resolution(int quality) {
  switch (quality) {
    case DMRES_DRAFT: return 75;
    case DMRES_LOW: return 150;
    case DMRES_MEDIUM: return 300;
    case DMRES_HIGH: return 600;
    default:
      for (int r : kResolutions) {
        if (r == quality) return r;
      }
      return 300;
  }
}

}  // namespace

bool IsPdfDriver(LPCSTR driver) {
  if (!driver) return false;
  return strcasecmp(driver, "PDF") == 0 || strcasecmp(driver, "PDF.DRV") == 0;
}

std::string PortOfDevice(LPCSTR device) {
  char value[128] = {};
  if (!device || !*device || GetProfileString("devices", device, "", value, sizeof value) == 0) return {};
  const char* comma = std::strchr(value, ',');
  if (!comma) return {};
  std::string port = comma + 1;
  // With no second comma, find gives npos, the largest size, and min keeps the whole string.
  // "PDF,LPT1:,FILE:" gives "LPT1:".
  port.resize(std::min(port.size(), port.find(',')));
  return port;
}

bool IsPdfDevice(LPCSTR device) {
  std::string driver;
  // The name is tried as the driver's own first, so "PDF" needs no entry in [devices].
  return device && (IsPdfDriver(device) || (DriverOfDevice(device, &driver) && IsPdfDriver(driver.c_str())));
}

DEVMODE Settings(LPCSTR device, LPCSTR port, const DEVMODE* in) {
  DEVMODE dm{};
  std::snprintf(dm.dmDeviceName, sizeof dm.dmDeviceName, "%s", device ? device : "PDF");
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0100;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmDriverExtra = 0;
  dm.dmFields = kFields;
  const std::string section = Section(device, port);
  // Reads one stored number, or `def` when the key is absent, narrowed to the 16 bits of a DEVMODE
  // field.
  const auto saved = [&](const char* key, int def) {
    return static_cast<std::int16_t>(GetProfileInt(section.c_str(), key, def));
  };
  dm.dmOrientation = saved("Orientation", DMORIENT_PORTRAIT);
  dm.dmPaperSize = saved("PaperSize", DMPAPER_A4);
  dm.dmPaperLength = saved("PaperLength", 2970);
  dm.dmPaperWidth = saved("PaperWidth", 2100);
  // The scale has no key in WIN.INI; it is 100 unless `in` gives another.
  dm.dmScale = 100;
  dm.dmCopies = saved("Copies", 1);
  dm.dmDefaultSource = saved("DefaultSource", DMBIN_AUTO);
  dm.dmPrintQuality = saved("PrintQuality", 300);
  dm.dmColor = saved("Color", DMCOLOR_COLOR);
  dm.dmYResolution = dm.dmPrintQuality;
  dm.dmTTOption = 2;  // DMTT_DOWNLOAD: TrueType faces go into the document
  // A structure up to four bytes shorter than this DEVMODE is still accepted; a smaller one is
  // ignored as a whole. Below, a field counts only when its dmFields bit is set, and a value that
  // fails its test silently leaves the stored one in place.
  if (in && in->dmSize >= sizeof(DEVMODE) - 4) {
    const DWORD f = in->dmFields;
    if ((f & DM_ORIENTATION) && (in->dmOrientation == DMORIENT_PORTRAIT || in->dmOrientation == DMORIENT_LANDSCAPE))
      dm.dmOrientation = in->dmOrientation;
    if ((f & DM_PAPERSIZE) && (PaperOf(in->dmPaperSize) || in->dmPaperSize == DMPAPER_USER))
      dm.dmPaperSize = in->dmPaperSize;
    if ((f & DM_PAPERLENGTH) && in->dmPaperLength > 0) dm.dmPaperLength = in->dmPaperLength;
    if ((f & DM_PAPERWIDTH) && in->dmPaperWidth > 0) dm.dmPaperWidth = in->dmPaperWidth;
    if ((f & DM_SCALE) && in->dmScale > 0) dm.dmScale = in->dmScale;
    if ((f & DM_COPIES) && in->dmCopies > 0) dm.dmCopies = in->dmCopies;
    if (f & DM_DEFAULTSOURCE) dm.dmDefaultSource = in->dmDefaultSource;
    // Unlike the other fields, an unknown quality does not keep the stored value: Resolution makes
    // it 300.
    if (f & DM_PRINTQUALITY) dm.dmPrintQuality = static_cast<std::int16_t>(Resolution(in->dmPrintQuality));
    if ((f & DM_COLOR) && (in->dmColor == DMCOLOR_MONOCHROME || in->dmColor == DMCOLOR_COLOR))
      dm.dmColor = in->dmColor;
    // Set again because the quality may just have changed; a dmYResolution in `in` is not read, so
    // both directions stay equal.
    dm.dmYResolution = dm.dmPrintQuality;
  }
  return dm;
}

void SaveSettings(LPCSTR device, LPCSTR port, const DEVMODE& dm) {
  const std::string section = Section(device, port);
  const auto put = [&](const char* key, int v) {
    WriteProfileString(section.c_str(), key, std::to_string(v).c_str());
  };
  put("Orientation", dm.dmOrientation);
  put("PaperSize", dm.dmPaperSize);
  // With a listed paper the size comes from the table, so a custom size saved earlier stays in
  // WIN.INI as it was.
  if (dm.dmPaperSize == DMPAPER_USER) {
    put("PaperLength", dm.dmPaperLength);
    put("PaperWidth", dm.dmPaperWidth);
  }
  put("Copies", dm.dmCopies);
  put("DefaultSource", dm.dmDefaultSource);
  put("PrintQuality", dm.dmPrintQuality);
  put("Color", dm.dmColor);
}

// Sizes are in tenths of a millimetre, 254 to the inch. A4 at 300 dpi is 2100 / 254 * 300 = 2480
// pixels wide and 2970 / 254 * 300 = 3508 high, after rounding.
Page PageOf(const DEVMODE& dm) {
  Page p{};
  // Settings takes a quality from WIN.INI as it stands, so it is mapped to a supported resolution
  // here.
  p.dpiX = p.dpiY = Resolution(dm.dmPrintQuality);
  // A4 holds when the paper is neither listed nor DMPAPER_USER. dmPaperWidth and dmPaperLength
  // count only for DMPAPER_USER.
  int w = 2100, h = 2970;
  if (const Paper* paper = PaperOf(dm.dmPaperSize)) {
    w = paper->width, h = paper->height;
  } else if (dm.dmPaperSize == DMPAPER_USER) {
    w = dm.dmPaperWidth, h = dm.dmPaperLength;
  }
  // Swapped before the pixel sizes are worked out, so both sets of measures follow the
  // orientation.
  if (dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
  p.widthTenthsMm = w;
  p.heightTenthsMm = h;
  p.widthPx = static_cast<int>(std::lround(w / 254.0 * p.dpiX));
  p.heightPx = static_cast<int>(std::lround(h / 254.0 * p.dpiY));
  return p;
}

}  // namespace win::gdi

namespace win {

// Mode 0 asks for the size of the buffer. Otherwise DM_MODIFY merges `in`, DM_COPY fills `out` and
// DM_UPDATE saves, in that order and in any combination; no dialog is shown, and the result is 1
// as if one had been accepted.
int ExtDeviceMode(HWND, HANDLE, DEVMODE* out, LPCSTR device, LPCSTR port, const DEVMODE* in, LPCSTR profile,
                  WORD mode) {
  (void)profile;  // settings live in WIN.INI
  if (!gdi::IsPdfDevice(device)) return -1;
  if (mode == 0) return sizeof(DEVMODE);
  const DEVMODE dm = gdi::Settings(device, port, (mode & DM_MODIFY) ? in : nullptr);
  if (mode & DM_COPY) {
    // Leaving here, before DM_UPDATE is looked at, means a failed copy saves nothing.
    if (!out) return -1;
    *out = dm;
  }
  if (mode & DM_UPDATE) gdi::SaveSettings(device, port, dm);
  return 1;  // IDOK
}

DWORD DeviceCapabilities(LPCSTR device, LPCSTR port, WORD index, LPSTR output, const DEVMODE* devmode) {
  if (!gdi::IsPdfDevice(device)) return static_cast<DWORD>(-1);
  const DEVMODE dm = gdi::Settings(device, port, devmode);
  constexpr auto papers = static_cast<DWORD>(std::size(gdi::kPapers));
  switch (index) {
    case DC_FIELDS: return gdi::kFields;
    case DC_PAPERS:
      // With a null `output` the loop is skipped and only the count returned, so a caller can ask
      // first, allocate, then call again. The list queries below work the same way.
      for (DWORD i = 0; output && i < papers; ++i) {
        const WORD n = static_cast<WORD>(gdi::kPapers[i].number);
        std::memcpy(output + 2 * i, &n, 2);
      }
      return papers;
    case DC_PAPERSIZE:
      for (DWORD i = 0; output && i < papers; ++i) {
        const POINT p{gdi::kPapers[i].width, gdi::kPapers[i].height};
        std::memcpy(output + sizeof(POINT) * i, &p, sizeof p);
      }
      return papers;
    case DC_PAPERNAMES:
      for (DWORD i = 0; output && i < papers; ++i) {
        // Each name has a fixed 64-byte slot, so name i starts at 64 * i; clearing it first leaves
        // zeros after the text.
        std::memset(output + 64 * i, 0, 64);
        std::snprintf(output + 64 * i, 64, "%s", gdi::kPapers[i].name);
      }
      return papers;
    // The low word is the width and the high word the length, in tenths of a millimetre: 100 mm
    // each way here, 420 mm below.
    case DC_MINEXTENT: return MAKELONG(1000, 1000);
    case DC_MAXEXTENT: return MAKELONG(4200, 4200);
    case DC_BINS:
      if (output) {
        const WORD bin = static_cast<WORD>(DMBIN_AUTO);
        std::memcpy(output, &bin, 2);
      }
      return 1;
    case DC_BINNAMES:
      if (output) {
        std::memset(output, 0, 24);
        std::snprintf(output, 24, "Automatic");
      }
      return 1;
    case DC_ENUMRESOLUTIONS:
      for (DWORD i = 0; output && i < std::size(gdi::kResolutions); ++i) {
        // Each entry is a pair of LONGs, horizontal then vertical dpi, equal because the driver's
        // pixels are square.
        const LONG pair[2] = {gdi::kResolutions[i], gdi::kResolutions[i]};
        std::memcpy(output + sizeof pair * i, pair, sizeof pair);
      }
      return static_cast<DWORD>(std::size(gdi::kResolutions));
    case DC_DUPLEX: return 0;
    case DC_SIZE: return dm.dmSize;
    case DC_EXTRA: return dm.dmDriverExtra;
    case DC_VERSION: return dm.dmSpecVersion;
    case DC_DRIVER: return dm.dmDriverVersion;
    case DC_TRUETYPE: return 2;  // DCTT_DOWNLOAD
    // The angle in degrees by which landscape is turned from portrait.
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return 99;
    default: return static_cast<DWORD>(-1);
  }
}

}  // namespace win
