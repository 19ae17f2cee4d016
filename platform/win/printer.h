// Printers: printer DCs, print jobs, escapes and the driver's settings.
//
// The platform has one printer driver of its own, "PDF": a printer DC
// (CreateDC("PDF", device, port, devmode), or a printer named in WIN.INI
// [devices] as "name=PDF,port") draws each page as a page of a PDF file,
// in vector form: shapes as paths, text as text in embedded fonts. The
// document goes to the session's spool folder (session.ini [Printing]
// Spool=, default <session>/spool), or to the file a DOCINFO names, and,
// when session.ini [Printing] SystemPrinter= names a printer of the
// system, to the system's spooler (`lp -d NAME`) as well.
//
// The driver's device is a page at 300 dots an inch (75, 150, 300 or 600
// through the DEVMODE's print quality) of A4 by default (Letter, Legal and
// the other sizes of DC_PAPERS), portrait or landscape, with no margins:
// a PDF has no unprintable area. The driver's settings are kept in WIN.INI
// in the section "device,port", as drivers of the system kept theirs.
#pragma once

#include "win/types.h"

namespace win {

// --- the driver's settings ---
constexpr int CCHDEVICENAME = 32;

#pragma pack(push, 1)
// The 68-byte DEVMODE of the 3.1 drivers (dmSpecVersion 0x030A).
struct DEVMODE {
  char dmDeviceName[CCHDEVICENAME];
  UINT dmSpecVersion;
  UINT dmDriverVersion;
  UINT dmSize;
  UINT dmDriverExtra;
  DWORD dmFields;
  std::int16_t dmOrientation;
  std::int16_t dmPaperSize;
  std::int16_t dmPaperLength;  // tenths of a millimetre
  std::int16_t dmPaperWidth;
  std::int16_t dmScale;
  std::int16_t dmCopies;
  std::int16_t dmDefaultSource;
  std::int16_t dmPrintQuality;  // dots an inch, or DMRES_*
  std::int16_t dmColor;
  std::int16_t dmDuplex;
  std::int16_t dmYResolution;
  std::int16_t dmTTOption;
};
// DRAWPATTERNRECT's rectangle.
struct PRECT_STRUCT {
  POINT prPosition;
  POINT prSize;
  WORD prStyle;    // 0 black, 1 white, 2 gray at prPattern percent
  WORD prPattern;
};
#pragma pack(pop)
static_assert(sizeof(DEVMODE) == 68 && sizeof(PRECT_STRUCT) == 12);

constexpr UINT DM_SPECVERSION = 0x030A;

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;

constexpr std::int16_t DMORIENT_PORTRAIT = 1;
constexpr std::int16_t DMORIENT_LANDSCAPE = 2;

constexpr std::int16_t DMPAPER_LETTER = 1;
constexpr std::int16_t DMPAPER_LEGAL = 5;
constexpr std::int16_t DMPAPER_EXECUTIVE = 7;
constexpr std::int16_t DMPAPER_A3 = 8;
constexpr std::int16_t DMPAPER_A4 = 9;
constexpr std::int16_t DMPAPER_A5 = 11;
constexpr std::int16_t DMPAPER_B5 = 13;
constexpr std::int16_t DMPAPER_ENV_10 = 20;
constexpr std::int16_t DMPAPER_ENV_DL = 27;
constexpr std::int16_t DMPAPER_USER = 256;

constexpr std::int16_t DMBIN_UPPER = 1;
constexpr std::int16_t DMBIN_LOWER = 2;
constexpr std::int16_t DMBIN_MANUAL = 4;
constexpr std::int16_t DMBIN_AUTO = 7;
constexpr std::int16_t DMBIN_TRACTOR = 8;
constexpr std::int16_t DMBIN_USER = 256;

constexpr std::int16_t DMRES_DRAFT = -1;
constexpr std::int16_t DMRES_LOW = -2;
constexpr std::int16_t DMRES_MEDIUM = -3;
constexpr std::int16_t DMRES_HIGH = -4;

constexpr std::int16_t DMCOLOR_MONOCHROME = 1;
constexpr std::int16_t DMCOLOR_COLOR = 2;

// ExtDeviceMode's modes (0: the size of the driver's DEVMODE).
constexpr WORD DM_UPDATE = 1;
constexpr WORD DM_COPY = 2;
constexpr WORD DM_PROMPT = 4;
constexpr WORD DM_MODIFY = 8;
constexpr WORD DM_OUT_BUFFER = DM_COPY;
constexpr WORD DM_IN_BUFFER = DM_MODIFY;

// `in` (DM_MODIFY) is merged into the settings of `device` on `port`, which
// are written to `out` (DM_COPY) and kept in WIN.INI (DM_UPDATE); DM_PROMPT
// shows no dialog here and answers IDOK. Answers IDOK (1), the DEVMODE's
// size for mode 0, or -1 for a device the driver does not know.
int ExtDeviceMode(HWND owner, HANDLE driver, DEVMODE* out, LPCSTR device, LPCSTR port, const DEVMODE* in,
                  LPCSTR profile, WORD mode);

constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_TRUETYPE = 15;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;

// --- the Win32 form of the settings (winspool) ---
//
// A printer handle names a printer of the session, as CreateDC takes it;
// DocumentProperties reads and merges its settings as ExtDeviceMode does,
// with the platform's one DEVMODE (above), and never makes them the
// printer's defaults. The data type and access of PRINTER_DEFAULTS are not
// checked: every printer of the session serves every program.
struct PRINTER_DEFAULTS {
  LPSTR pDatatype;
  DEVMODE* pDevMode;
  DWORD DesiredAccess;
};
// FALSE (and `printer` 0) for a name the driver does not serve.
BOOL OpenPrinter(LPCSTR name, HANDLE* printer, const PRINTER_DEFAULTS* defaults);
// With `mode` 0 the DEVMODE's size; DM_IN_BUFFER merges `in` into the
// printer's settings, DM_OUT_BUFFER writes them to `out`, DM_IN_PROMPT
// shows no dialog here; then IDOK. -1 for a handle not open or an output
// asked for without a buffer. `device` is the printer's name, as the
// handle's.
LONG DocumentProperties(HWND owner, HANDLE printer, LPCSTR device, DEVMODE* out, const DEVMODE* in, DWORD mode);
BOOL ClosePrinter(HANDLE printer);
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;

// What the driver can do: counts (lists written to `output` when given:
// WORDs of paper and bin numbers, POINTs of paper sizes in tenths of a
// millimetre, 64-character paper names, 24-character bin names, LONG pairs
// of resolutions); -1 for an unknown device or index.
DWORD DeviceCapabilities(LPCSTR device, LPCSTR port, WORD index, LPSTR output, const DEVMODE* devmode);

// --- print jobs ---
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int NEXTBAND = 3;
constexpr int DRAFTMODE = 7;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int GETSCALINGFACTOR = 14;
constexpr int SETCOPYCOUNT = 17;
constexpr int GETTECHNOLOGY = 20;
constexpr int DRAWPATTERNRECT = 25;

constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

struct DOCINFO {
  std::int16_t cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;  // a DOS file to print to, or null for the spool folder
};

// Called between pages with the DC and 0 (or an SP_ code); FALSE aborts the
// document.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// Printer escapes: `in` and `out` as each escape documents (STARTDOC: the
// document name; SETABORTPROC: the ABORTPROC; QUERYESCSUPPORT: a 16-bit
// escape number; SETCOPYCOUNT and DRAFTMODE: a 16-bit value in, the copies
// out; GETPHYSPAGESIZE, GETPRINTINGOFFSET, GETSCALINGFACTOR: a POINT out;
// DRAWPATTERNRECT: a PRECT_STRUCT). Answers > 0 on success, 0 for an
// escape not done, SP_* for a failed job.
int Escape(HDC dc, int escape, int count, const void* in, void* out);
int SetAbortProc(HDC dc, ABORTPROC proc);
int StartDoc(HDC dc, const DOCINFO* doc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// The PDF file of the last document a DC ended (for tests and the print
// preview of the system); empty when none.
const char* LastPrintedFile(HDC dc);

}  // namespace win
