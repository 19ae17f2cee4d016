// Printers: the PDF driver's DCs and settings, escapes and jobs, the PDF
// documents (read back with poppler's tools), the system spooler, and a
// metafile played on a printer and on a bitmap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/gdi_objects.h"
#include "display/png.h"
#include "../../support/support.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/metafile.h"
#include "win/msgbox.h"
#include "win/printer.h"
#include "win/profile.h"
#include "win/task.h"
#include "win/text.h"

namespace {

// Exercises the printing API from the settings down to the finished pages, and first pins the byte
// layout of DEVMODE at compile time. Each test starts from a fresh session, whose root directory
// holds the spool folder and the emulated drive, so printers written to WIN.INI and files from one
// test are not met by the next. Jobs run as StartDoc, drawing, page end and EndDoc on a DC, mixing
// the Escape calls with the functions of the same purpose. The resulting PDF is then read back
// through shell commands run by Output, with Field picking single values out of pdfinfo's report.
static_assert(offsetof(win::DEVMODE, dmSpecVersion) == 32 && offsetof(win::DEVMODE, dmFields) == 40);
// These members are 16 bits wide, so the offsets climb in twos: from dmOrientation at 44, five
// steps lead to dmCopies at 54. A member added or widened in between moves everything behind it.
static_assert(offsetof(win::DEVMODE, dmOrientation) == 44 && offsetof(win::DEVMODE, dmCopies) == 54);
// dmTTOption at 66 and its two bytes end the structure at 68, the size the driver tests expect
// both as dmSize and as the answer to a size query.
static_assert(offsetof(win::DEVMODE, dmPrintQuality) == 58 && offsetof(win::DEVMODE, dmTTOption) == 66);

// The value of a "Name:   value" line of pdfinfo.
std::string Field(const std::string& info, const std::string& name) {
  // Takes the first place where the name and its colon stand together, wherever in the text that
  // is. A name that is absent gives an empty string, which then fails the caller's comparison.
  const std::size_t at = info.find(name + ":");
  if (at == std::string::npos) return {};
  // Starts after the colon and skips the padding. For "Pages:   2" the name is 5 long, so the
  // search begins at 6 and the value runs from the digit to the line's end.
  std::size_t from = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

// What a command prints.
std::string Output(const std::string& command) {
  // The command goes through the shell, so callers quote their paths and add 2>&1 to have a tool's
  // error message show up in the failed check. The exit status is not looked at, and a pipe that
  // cannot be opened gives an empty string.
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    // fread's count is what gets appended, so a short last block adds no stale bytes from the
    // buffer. A count of zero ends the loop.
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

TEST(PrinterDC, DeviceAndSettings) {
  kvtest::FreshSession();
  const win::HDC dc = win::CreateDC("PDF", "PDF", "FILE:", nullptr);
  ASSERT_NE(dc, 0);
  struct Cap {
    int index, value;
  };
  // The pixel sizes follow from A4 at 300 dots an inch: 210 / 25.4 * 300 is 2480 and 297 / 25.4 *
  // 300 is 3508, both rounded. ASPECTXY is the diagonal of 300 by 300, which is 424.26, cut to
  // 424.
  for (Cap c : {Cap{win::TECHNOLOGY, win::DT_RASPRINTER}, Cap{win::HORZRES, 2480}, Cap{win::VERTRES, 3508},
                Cap{win::HORZSIZE, 210}, Cap{win::VERTSIZE, 297}, Cap{win::LOGPIXELSX, 300},
                Cap{win::LOGPIXELSY, 300}, Cap{win::ASPECTX, 300}, Cap{win::ASPECTXY, 424}, Cap{win::BITSPIXEL, 24}}) {
    EXPECT_EQ(win::GetDeviceCaps(dc, c.index), c.value) << c.index;
  }
  win::POINT size{};
  EXPECT_EQ(win::Escape(dc, win::GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  EXPECT_EQ(size.x, 2480);
  EXPECT_EQ(size.y, 3508);
  // Starts away from zero, so that the zero read back shows the escape really wrote the offset.
  win::POINT offset{1, 1};
  EXPECT_EQ(win::Escape(dc, win::GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
  EXPECT_EQ(offset.x, 0);
  // QUERYESCSUPPORT reads the number of the escape asked about through the input pointer, as two
  // bytes, hence the 16-bit loop variable and the count of 2.
  for (std::int16_t e : {win::NEWFRAME, win::ABORTDOC, win::SETABORTPROC, win::STARTDOC, win::ENDDOC,
                         win::GETPHYSPAGESIZE, win::GETPRINTINGOFFSET, win::GETSCALINGFACTOR, win::SETCOPYCOUNT,
                         win::DRAFTMODE, win::DRAWPATTERNRECT}) {
    EXPECT_EQ(win::Escape(dc, win::QUERYESCSUPPORT, 2, &e, nullptr), 1) << e;
  }
  const std::int16_t unknown = 4242;
  EXPECT_EQ(win::Escape(dc, win::QUERYESCSUPPORT, 2, &unknown, nullptr), 0);
  const std::int16_t three = 3;
  std::int16_t got = 0;
  // The input is the wanted number of copies and the output the number the driver settled on, here
  // the same 3.
  EXPECT_EQ(win::Escape(dc, win::SETCOPYCOUNT, 2, &three, &got), 1);
  EXPECT_EQ(got, 3);
  win::DeleteDC(dc);

  // A DEVMODE given: Letter, landscape, 150 dots an inch.
  win::DEVMODE dm{};
  dm.dmSize = sizeof dm;
  // dmFields names the members that count. Without a member's bit its value is passed over and the
  // printer's own setting stays.
  dm.dmFields = win::DM_ORIENTATION | win::DM_PAPERSIZE | win::DM_PRINTQUALITY;
  dm.dmOrientation = win::DMORIENT_LANDSCAPE;
  dm.dmPaperSize = win::DMPAPER_LETTER;
  dm.dmPrintQuality = 150;
  const win::HDC letter = win::CreateDC("PDF", "PDF", "FILE:", &dm);
  // Landscape turns Letter's 8.5 by 11 inches round: 11 * 150 is 1650 across and 8.5 * 150 is 1275
  // down.
  EXPECT_EQ(win::GetDeviceCaps(letter, win::HORZRES), 1650);
  EXPECT_EQ(win::GetDeviceCaps(letter, win::VERTRES), 1275);
  EXPECT_EQ(win::GetDeviceCaps(letter, win::LOGPIXELSY), 150);
  win::DeleteDC(letter);

  // Printers named in WIN.INI, and names the driver does not serve.
  win::WriteProfileString("devices", "Office PDF", "PDF,FILE:");
  win::WriteProfileString("devices", "Other", "HPPCL,LPT1:");
  // With no driver name given, the driver is found through the printer's entry in the devices
  // section.
  const win::HDC named = win::CreateDC(nullptr, "Office PDF", "FILE:", nullptr);
  EXPECT_NE(named, 0);
  win::DeleteDC(named);
  EXPECT_EQ(win::CreateDC(nullptr, "Other", "LPT1:", nullptr), 0);
  EXPECT_EQ(win::CreateDC("HPPCL", "Other", "LPT1:", nullptr), 0);
  // An information context answers but prints nothing.
  const win::HDC ic = win::CreateIC("PDF", "PDF", "FILE:", nullptr);
  // The information context measures the same A4 page as a real printer DC. What sets it apart is
  // that StartDoc fails on it.
  EXPECT_EQ(win::GetDeviceCaps(ic, win::HORZRES), 2480);
  const win::DOCINFO doc{sizeof(win::DOCINFO), "x", nullptr};
  EXPECT_EQ(win::StartDoc(ic, &doc), win::SP_ERROR);
  win::DeleteDC(ic);
}

TEST(PrinterDriver, ExtDeviceModeAndCapabilities) {
  kvtest::FreshSession();
  win::WriteProfileString("devices", "Office PDF", "PDF,FILE:");
  // Mode 0 asks for no work and answers the bytes a DEVMODE needs, so a caller can allocate before
  // the real call. An unknown printer gives -1.
  EXPECT_EQ(win::ExtDeviceMode(0, 0, nullptr, "Office PDF", "FILE:", nullptr, nullptr, 0), 68);
  EXPECT_EQ(win::ExtDeviceMode(0, 0, nullptr, "Nobody", "FILE:", nullptr, nullptr, 0), -1);
  win::DEVMODE out{};
  ASSERT_EQ(win::ExtDeviceMode(0, 0, &out, "Office PDF", "FILE:", nullptr, nullptr, win::DM_COPY), 1);
  EXPECT_STREQ(out.dmDeviceName, "Office PDF");
  EXPECT_EQ(out.dmSpecVersion, win::DM_SPECVERSION);
  EXPECT_EQ(out.dmSize, 68);
  EXPECT_EQ(out.dmOrientation, win::DMORIENT_PORTRAIT);
  EXPECT_EQ(out.dmPaperSize, win::DMPAPER_A4);
  EXPECT_NE(out.dmFields & win::DM_ORIENTATION, 0u);
  // Modified and copied (mode 10), then kept (mode 9).
  win::DEVMODE in = out;
  // Only the orientation and the paper source are marked, so the rest of the copied structure
  // plays no part in the merge.
  in.dmFields = win::DM_ORIENTATION | win::DM_DEFAULTSOURCE;
  in.dmOrientation = win::DMORIENT_LANDSCAPE;
  in.dmDefaultSource = win::DMBIN_TRACTOR;
  // DM_MODIFY merges the input into the settings and DM_COPY writes the result out. Neither stores
  // anything, which the read into a fresh structure checks next.
  ASSERT_EQ(win::ExtDeviceMode(0, 0, &out, "Office PDF", "FILE:", &in, nullptr, win::DM_COPY | win::DM_MODIFY), 1);
  EXPECT_EQ(out.dmOrientation, win::DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmDefaultSource, win::DMBIN_TRACTOR);
  win::DEVMODE fresh{};
  win::ExtDeviceMode(0, 0, &fresh, "Office PDF", "FILE:", nullptr, nullptr, win::DM_COPY);
  EXPECT_EQ(fresh.dmOrientation, win::DMORIENT_PORTRAIT);  // not kept yet
  // DM_UPDATE is what stores the merged settings as the printer's defaults. It needs no output
  // buffer.
  ASSERT_EQ(win::ExtDeviceMode(0, 0, nullptr, "Office PDF", "FILE:", &in, nullptr, win::DM_UPDATE | win::DM_MODIFY), 1);
  win::ExtDeviceMode(0, 0, &fresh, "Office PDF", "FILE:", nullptr, nullptr, win::DM_COPY);
  EXPECT_EQ(fresh.dmOrientation, win::DMORIENT_LANDSCAPE);
  // No DEVMODE is passed, so the DC takes the stored defaults. Landscape makes A4's long side,
  // 3508 pixels, the width.
  const win::HDC dc = win::CreateDC(nullptr, "Office PDF", "FILE:", nullptr);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::HORZRES), 3508);  // the kept setting
  win::DeleteDC(dc);
  // A bad orientation is not taken.
  in.dmFields = win::DM_ORIENTATION;
  // 7 is neither portrait nor landscape. The stored default is landscape by now, so refusing the
  // value leaves landscape in the output.
  in.dmOrientation = 7;
  win::ExtDeviceMode(0, 0, &out, "Office PDF", "FILE:", &in, nullptr, win::DM_COPY | win::DM_MODIFY);
  EXPECT_EQ(out.dmOrientation, win::DMORIENT_LANDSCAPE);

  // Without an output buffer the call answers how many papers there are. That number sizes the
  // three arrays below, which run in parallel: index i means the same paper in all of them.
  const win::DWORD papers = win::DeviceCapabilities("Office PDF", "FILE:", win::DC_PAPERS, nullptr, nullptr);
  ASSERT_GE(papers, 3u);
  std::vector<win::WORD> numbers(papers);
  win::DeviceCapabilities("Office PDF", "FILE:", win::DC_PAPERS, reinterpret_cast<char*>(numbers.data()), nullptr);
  std::vector<win::POINT> sizes(papers);
  win::DeviceCapabilities("Office PDF", "FILE:", win::DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()), nullptr);
  // Every name has a fixed slot of 64 bytes, so the name of paper i begins at 64 * i.
  std::vector<char> names(64 * papers);
  win::DeviceCapabilities("Office PDF", "FILE:", win::DC_PAPERNAMES, names.data(), nullptr);
  bool a4 = false, letter = false, legal = false;
  for (win::DWORD i = 0; i < papers; ++i) {
    // Sizes are in tenths of a millimetre: A4 is 2100 by 2970, and Legal's 14 inches are 355.6 mm,
    // so 3556.
    if (numbers[i] == win::DMPAPER_A4) a4 = sizes[i].x == 2100 && sizes[i].y == 2970;
    if (numbers[i] == win::DMPAPER_LETTER) letter = std::strncmp(&names[64 * i], "Letter", 6) == 0;
    if (numbers[i] == win::DMPAPER_LEGAL) legal = sizes[i].y == 3556;
  }
  EXPECT_TRUE(a4 && letter && legal);
  EXPECT_EQ(win::DeviceCapabilities("Office PDF", "FILE:", win::DC_SIZE, nullptr, nullptr), 68u);
  // The answer is the angle in degrees by which landscape is turned against portrait.
  EXPECT_EQ(win::DeviceCapabilities("Office PDF", "FILE:", win::DC_ORIENTATION, nullptr, nullptr), 90u);
  // Resolutions come as pairs of x and y, so four of them fill the eight values and res[4] is the
  // x of the third pair.
  win::LONG res[8] = {};
  EXPECT_EQ(win::DeviceCapabilities("Office PDF", "FILE:", win::DC_ENUMRESOLUTIONS, reinterpret_cast<char*>(res),
                                    nullptr),
            4u);
  EXPECT_EQ(res[4], 300);
  // The failure value -1 read as an unsigned 32-bit number, so a caller must compare with that and
  // not test for a negative count.
  EXPECT_EQ(win::DeviceCapabilities("Nobody", "FILE:", win::DC_PAPERS, nullptr, nullptr), 0xFFFFFFFFu);
}

// The Win32 form, as the Win32 runtime makes a job's DEVMODE: its size,
// the printer's settings in, an orientation merged in, and the printer's
// defaults left as they were.
TEST(PrinterDriver, PrinterHandlesReadAndMergeTheSettings) {
  kvtest::FreshSession();
  win::WriteProfileString("devices", "Office PDF", "PDF,FILE:");
  // A nonzero start shows that a failed open clears the handle and does not leave it as it was.
  win::HANDLE p = 7;
  EXPECT_FALSE(win::OpenPrinter("Nobody", &p, nullptr));
  EXPECT_EQ(p, 0);
  ASSERT_TRUE(win::OpenPrinter("Office PDF", &p, nullptr));
  EXPECT_EQ(win::DocumentProperties(0, p, "Office PDF", nullptr, nullptr, 0), 68);
  win::DEVMODE job{};
  ASSERT_EQ(win::DocumentProperties(0, p, "Office PDF", &job, nullptr, win::DM_OUT_BUFFER), win::IDOK);
  EXPECT_STREQ(job.dmDeviceName, "Office PDF");
  EXPECT_EQ(job.dmOrientation, win::DMORIENT_PORTRAIT);
  // A copy that marks only its orientation, so merging it cannot disturb the other settings
  // already in the job.
  win::DEVMODE turn = job;
  turn.dmFields = win::DM_ORIENTATION;
  turn.dmOrientation = win::DMORIENT_LANDSCAPE;
  // The same call reads turn and overwrites job. The two buffers are separate, so the input is
  // unchanged and can be used again below.
  ASSERT_EQ(win::DocumentProperties(0, p, "Office PDF", &job, &turn, win::DM_IN_BUFFER | win::DM_OUT_BUFFER),
            win::IDOK);
  EXPECT_EQ(job.dmOrientation, win::DMORIENT_LANDSCAPE);
  // Asking for output without giving a buffer is an error, not a request for the size. The size
  // comes from mode 0.
  EXPECT_EQ(win::DocumentProperties(0, p, "Office PDF", nullptr, &turn, win::DM_IN_BUFFER | win::DM_OUT_BUFFER), -1);
  win::DEVMODE fresh{};
  win::ExtDeviceMode(0, 0, &fresh, "Office PDF", "FILE:", nullptr, nullptr, win::DM_COPY);
  EXPECT_EQ(fresh.dmOrientation, win::DMORIENT_PORTRAIT);  // never made the default
  // The merged settings reach the page only because job is handed to CreateDC. The printer's own
  // defaults are still portrait.
  const win::HDC dc = win::CreateDC("PDF", "Office PDF", "FILE:", &job);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::HORZRES), 3508);  // the job's landscape page
  win::DeleteDC(dc);
  // A second open of the same printer gives a handle of its own. Closing p must leave q open, and
  // closing p again must fail.
  win::HANDLE q = 0;
  ASSERT_TRUE(win::OpenPrinter("Office PDF", &q, nullptr));
  EXPECT_NE(q, p);
  EXPECT_TRUE(win::ClosePrinter(p));
  EXPECT_FALSE(win::ClosePrinter(p));
  EXPECT_EQ(win::DocumentProperties(0, p, "Office PDF", &job, nullptr, win::DM_OUT_BUFFER), -1);  // closed
  EXPECT_TRUE(win::ClosePrinter(q));
}

// A program finds the driver's settings calls as it finds a printer
// driver's: "PDF.DRV" loaded by name, its entries by ordinal.
TEST(PrinterDriver, TheDriverModuleGivesItsEntriesByOrdinal) {
  kvtest::FreshSession();
  win::WriteProfileString("devices", "Office PDF", "PDF,FILE:");
  const win::HINSTANCE drv = win::LoadLibrary("PDF.DRV");
  // A 16-bit LoadLibrary reports errors as values below 32, so a nonzero result alone does not
  // mean that the module was loaded.
  ASSERT_GE(drv, 32);
  using ExtDeviceModeProc = std::int16_t (*)(win::HWND, win::HINSTANCE, win::DEVMODE*, win::LPCSTR, win::LPCSTR,
                                             const win::DEVMODE*, win::LPCSTR, win::UINT);
  using CapabilitiesProc = win::DWORD (*)(win::LPCSTR, win::LPCSTR, win::UINT, win::LPSTR, const win::DEVMODE*);
  // A number in place of the name pointer asks by ordinal. 90 is the settings call and 91 the
  // capabilities call, and each is cast to its real signature before use.
  auto ext = reinterpret_cast<ExtDeviceModeProc>(win::GetProcAddress(drv, reinterpret_cast<win::LPCSTR>(90)));
  auto caps = reinterpret_cast<CapabilitiesProc>(win::GetProcAddress(drv, reinterpret_cast<win::LPCSTR>(91)));
  ASSERT_NE(ext, nullptr);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(ext(0, drv, nullptr, "Office PDF", "FILE:", nullptr, nullptr, 0), 68);
  win::DEVMODE out{};
  EXPECT_EQ(ext(0, drv, &out, "Office PDF", "FILE:", nullptr, nullptr, win::DM_COPY), 1);
  EXPECT_STREQ(out.dmDeviceName, "Office PDF");
  EXPECT_EQ(caps("Office PDF", "FILE:", win::DC_SIZE, nullptr, nullptr), 68u);
  // No other ordinal, and the entries by name as well.
  EXPECT_EQ(win::GetProcAddress(drv, reinterpret_cast<win::LPCSTR>(92)), nullptr);
  EXPECT_EQ(win::GetProcAddress(drv, "ExtDeviceMode"), reinterpret_cast<win::FARPROC>(ext));
  win::FreeLibrary(drv);
}

// The abort procedure has no parameter for user data, so the count lives outside the test, which
// must set it to zero first.
int g_aborts = 0;
// TRUE lets the job go on, so counting does not change what is printed.
win::BOOL CountAbort(win::HDC, int) {
  ++g_aborts;
  return win::TRUE;
}
// FALSE asks for the job to be stopped, which EndPage then reports as SP_APPABORT.
win::BOOL StopAbort(win::HDC, int) { return win::FALSE; }

TEST(PrintJob, TwoPagesMakeAPdfWithTheirText) {
  const std::string root = kvtest::FreshSession();
  const win::HDC dc = win::CreateDC("PDF", "PDF", "FILE:", nullptr);
  g_aborts = 0;
  // The escape takes the procedure's address itself as the input pointer, not the address of a
  // variable that holds it.
  ASSERT_EQ(win::Escape(dc, win::SETABORTPROC, 0, reinterpret_cast<const void*>(&CountAbort), nullptr), 1);
  const char* name = "Quarterly report";
  ASSERT_GT(win::Escape(dc, win::STARTDOC, static_cast<int>(std::strlen(name)), name, nullptr), 0);
  EXPECT_EQ(win::StartDoc(dc, nullptr), win::SP_ERROR);  // one document at a time
  // 50 device units at 300 dots an inch are 50 * 72 / 300, or 12 points.
  const win::HFONT font = win::CreateFont(-50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  const win::HGDIOBJ old = win::SelectObject(dc, font);
  const char* first = "First page: r\xE9sum\xE9";
  win::TextOut(dc, 300, 300, first, static_cast<int>(std::strlen(first)));
  win::Rectangle(dc, 300, 400, 1200, 800);
  // NEWFRAME ends the first page. The next drawing call opens the second one, and the font is
  // still selected there.
  ASSERT_GT(win::Escape(dc, win::NEWFRAME, 0, nullptr, nullptr), 0);
  win::TextOut(dc, 300, 300, "Second page total 1,234", 23);
  // Turned, bold and italic text goes in as text too.
  const win::HFONT turned = win::CreateFont(-40, 0, 900, 900, win::FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Arial");
  const win::HGDIOBJ flat = win::SelectObject(dc, turned);
  win::TextOut(dc, 200, 1500, "Turned", 6);
  win::SelectObject(dc, flat);
  win::DeleteObject(turned);
  // The first pair is the corner and the second the size, not the opposite corner: the bar spans x
  // 300 to 900 and y 500 to 540.
  const win::PRECT_STRUCT bar{{300, 500}, {600, 40}, 0, 0};
  EXPECT_EQ(win::Escape(dc, win::DRAWPATTERNRECT, sizeof bar, &bar, nullptr), 1);
  ASSERT_GT(win::EndPage(dc), 0);
  ASSERT_GT(win::Escape(dc, win::ENDDOC, 0, nullptr, nullptr), 0);
  win::SelectObject(dc, old);
  win::DeleteObject(font);
  // The count is exact, so calling the procedure more often, say at every drawing call, would
  // break this as surely as not calling it.
  EXPECT_EQ(g_aborts, 2);  // between the pages

  const std::string pdf = win::LastPrintedFile(dc);
  // The file is named after the document's title, with the space turned into an underscore.
  EXPECT_EQ(pdf, root + "/spool/Quarterly_report.pdf");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
  EXPECT_EQ(Field(info, "Pages"), "2") << info;
  // Points come from pixels at 72 an inch: 2480 / 300 * 72 is 595.2 and 3508 / 300 * 72 is 841.92.
  // A page size rounded to whole points would fail here.
  EXPECT_EQ(Field(info, "Page size"), "595.2 x 841.92 pts (A4)") << info;
  EXPECT_EQ(Field(info, "Title"), "Quarterly report") << info;
  const std::string page1 = Output("pdftotext -f 1 -l 1 '" + pdf + "' - 2>&1");
  const std::string page2 = Output("pdftotext -f 2 -l 2 '" + pdf + "' - 2>&1");
  // The text was drawn with the single byte E9 for the accented letter and is read back as the
  // UTF-8 pair C3 A9, so the document must map its glyphs to the right characters.
  EXPECT_NE(page1.find("First page: r\xC3\xA9sum\xC3\xA9"), std::string::npos) << page1;
  EXPECT_NE(page2.find("Second page total 1,234"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Turned"), std::string::npos) << page2;
  EXPECT_EQ(page1.find("Second"), std::string::npos);
  // The faces are in the document.
  const std::string fonts = Output("pdffonts '" + pdf + "' 2>&1");
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans-BoldItalic"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" no  "), std::string::npos) << fonts;  // every font embedded

  // A second document of the same name does not overwrite the first.
  win::Escape(dc, win::STARTDOC, static_cast<int>(std::strlen(name)), name, nullptr);
  win::TextOut(dc, 0, 0, "again", 5);
  win::EndDoc(dc);
  EXPECT_EQ(std::string(win::LastPrintedFile(dc)), root + "/spool/Quarterly_report-2.pdf");
  win::DeleteDC(dc);
}

TEST(PrintJob, AbortsAndOutputFiles) {
  const std::string root = kvtest::FreshSession();
  const win::HDC dc = win::CreateDC("PDF", "PDF", "FILE:", nullptr);
  // Drawing outside a document is refused.
  EXPECT_EQ(win::EndPage(dc), win::SP_ERROR);
  EXPECT_EQ(win::EndDoc(dc), win::SP_ERROR);
  // The abort procedure's FALSE ends the job; nothing is left.
  win::SetAbortProc(dc, StopAbort);
  // The DOS path C:\OUT leads to drive_c/out under the session's root. The folder is made
  // beforehand in lower case and is still found.
  const win::DOCINFO doc{sizeof(win::DOCINFO), "Stopped", "C:\\OUT\\STOPPED.PDF"};
  std::filesystem::create_directories(root + "/drive_c/out");
  ASSERT_EQ(win::StartDoc(dc, &doc), 1);
  win::Rectangle(dc, 0, 0, 100, 100);
  EXPECT_EQ(win::EndPage(dc), win::SP_APPABORT);
  // The stopped job is already over when EndPage returns, so there is no document left to end.
  EXPECT_EQ(win::EndDoc(dc), win::SP_ERROR);
  EXPECT_TRUE(std::filesystem::is_empty(root + "/drive_c/out"));
  // AbortDoc likewise; a named output file is written where it says.
  win::SetAbortProc(dc, nullptr);
  ASSERT_EQ(win::StartDoc(dc, &doc), 1);
  EXPECT_EQ(win::AbortDoc(dc), 1);
  EXPECT_TRUE(std::filesystem::is_empty(root + "/drive_c/out"));
  const win::DOCINFO named{sizeof(win::DOCINFO), "Named", "C:\\OUT\\NAMED.PDF"};
  ASSERT_EQ(win::StartDoc(dc, &named), 1);
  win::TextOut(dc, 10, 10, "to a file", 9);
  EXPECT_EQ(win::EndDoc(dc), 1);  // the last page ends with the document
  EXPECT_NE(Output("pdftotext '" + root + "/drive_c/out/NAMED.PDF' - 2>&1").find("to a file"), std::string::npos);
  // A document never ended is not printed.
  const win::DOCINFO left{sizeof(win::DOCINFO), "Left", nullptr};
  ASSERT_EQ(win::StartDoc(dc, &left), 1);
  win::DeleteDC(dc);
  EXPECT_FALSE(std::filesystem::exists(root + "/spool/Left.pdf"));
}

TEST(PrintJob, HandedToTheSystemSpooler) {
  kvtest::TempDir bin;
  const std::string log = bin.path() + "/lp.log";
  // A small script named lp writes each argument it gets on a line of its own, so the log shows
  // where one argument ends and the next begins.
  kvtest::WriteFile(bin.path() + "/lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\n");
  std::filesystem::permissions(bin.path() + "/lp", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The script's folder goes first in PATH, so its lp is found before an installed one. This has
  // to be done before EndDoc, which hands the job over.
  setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
  const std::string root = kvtest::FreshSession("[Printing]\nSystemPrinter=office-laser\n");
  const win::HDC dc = win::CreateDC("PDF", "PDF", "FILE:", nullptr);
  const std::int16_t two = 2;
  win::Escape(dc, win::SETCOPYCOUNT, 2, &two, nullptr);
  const win::DOCINFO doc{sizeof(win::DOCINFO), "Memo; rm -rf /", nullptr};
  ASSERT_EQ(win::StartDoc(dc, &doc), 1);
  win::TextOut(dc, 10, 10, "memo", 4);
  EXPECT_EQ(win::EndDoc(dc), 1);
  // Puts the old search path back, so that later commands do not meet the script. The log is read
  // straight after, so the script must have finished when EndDoc returns.
  setenv("PATH", path.c_str(), 1);
  // Arguments, not a command line: the title goes as one argument.
  EXPECT_EQ(kvtest::ReadFile(log), "-d\noffice-laser\n-n\n2\n-t\nMemo; rm -rf /\n--\n" + root +
                                       "/spool/Memo__rm_-rf__.pdf\n");
  win::DeleteDC(dc);
}

// The same metafile on a bitmap and on a printer: the PDF's page, turned
// into pixels at the printer's resolution without smoothing, is the
// bitmap's picture. Shapes and fills come out alike to the pixel; glyph
// outlines are rasterised by another program, so their edges may differ.
TEST(PrintJob, MetafileOnPrinterMatchesTheBitmap) {
  kvtest::FreshSession();
  // Without a file name the metafile is kept in memory. What is drawn on this DC is recorded and
  // can be played on both targets.
  const win::HDC rec = win::CreateMetaFile(nullptr);
  const win::HBRUSH blue = win::CreateSolidBrush(win::RGB(0, 0, 255));
  const win::HPEN red = win::CreatePen(win::PS_SOLID, 3, win::RGB(255, 0, 0));
  win::SelectObject(rec, blue);
  win::SelectObject(rec, red);
  win::Rectangle(rec, 20, 20, 180, 100);
  win::SelectObject(rec, win::GetStockObject(win::BLACK_PEN));
  win::SelectObject(rec, win::GetStockObject(win::WHITE_BRUSH));
  win::Rectangle(rec, 200, 20, 280, 60);
  win::MoveTo(rec, 20, 130);
  win::LineTo(rec, 280, 130);
  const win::RECT band{20, 140, 280, 150};
  win::FillRect(rec, &band, static_cast<win::HBRUSH>(win::GetStockObject(win::GRAY_BRUSH)));
  const win::HFONT font = win::CreateFont(-40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  win::SelectObject(rec, font);
  win::SetBkMode(rec, win::TRANSPARENT);
  win::TextOut(rec, 20, 160, "Metafile HIL", 12);
  const win::HMETAFILE mf = win::CloseMetaFile(rec);

  constexpr int kW = 300, kH = 220;
  const win::HDC mem = win::CreateCompatibleDC(0);
  const win::HBITMAP bmp = win::CreateBitmap(kW, kH, 1, 24, nullptr);
  win::SelectObject(mem, bmp);
  // A new bitmap's content is undefined, so it is first made white like the paper. Otherwise the
  // untouched parts could not match the page.
  win::PatBlt(mem, 0, 0, kW, kH, 0x00FF0062);
  ASSERT_TRUE(win::PlayMetaFile(mem, mf));

  const win::HDC printer = win::CreateDC("PDF", "PDF", "FILE:", nullptr);
  const win::DOCINFO doc{sizeof(win::DOCINFO), "Picture", nullptr};
  ASSERT_EQ(win::StartDoc(printer, &doc), 1);
  ASSERT_TRUE(win::PlayMetaFile(printer, mf));
  win::EndPage(printer);
  win::EndDoc(printer);
  const std::string pdf = win::LastPrintedFile(printer);
  const std::string out = std::filesystem::path(pdf).replace_extension().string();
  // 300 dots an inch gives one pixel for each printer unit, and the crop takes the bitmap's 300 by
  // 220 from the page's corner. With -singlefile no page number is added, so the picture is found
  // under the plain name.
  Output("pdftoppm -r 300 -aa no -aaVector no -singlefile -png -x 0 -y 0 -W " + std::to_string(kW) + " -H " +
      std::to_string(kH) + " '" + pdf + "' '" + out + "'");
  win::gfx::Surface page;
  ASSERT_TRUE(win::gfx::png::Load(out + ".png", &page));
  const win::gfx::Surface& drawn = win::gdi::BitmapOf(bmp)->surface;
  // Shapes, lines and fills: the rows above the text, to the pixel.
  win::gfx::Surface top = win::gfx::MakeSurface(kW, 155, 24, 0), topPage = win::gfx::MakeSurface(kW, 155, 24, 0);
  for (int y = 0; y < 155; ++y) {
    // A row holds four bytes a pixel, although the surface's depth is 24 bits. The cut at row 155
    // lies between the band, which ends at 150, and the text, which starts at 160.
    std::memcpy(top.Row(y), drawn.Row(y), kW * 4);
    std::memcpy(topPage.Row(y), page.Row(y), kW * 4);
  }
  const auto shapes = win::gfx::png::Compare(top, topPage, 8);
  EXPECT_TRUE(shapes.sameSize);
  EXPECT_EQ(shapes.pixels, 0) << "differences within " << shapes.bounds.left << "," << shapes.bounds.top << " "
                              << shapes.bounds.right << "," << shapes.bounds.bottom;
  // The text: the same place and nearly the same ink.
  const auto all = win::gfx::png::Compare(drawn, page, 8);
  int ink = 0;
  for (std::uint32_t p : drawn.pixels) ink += p == 0;
  EXPECT_GT(ink, 500);
  EXPECT_LT(all.pixels, ink / 4) << "text differs too much";
  // The first differing row must lie in the text's part, so the quarter of the ink allowed above
  // cannot hide a difference in the shapes.
  EXPECT_GE(all.bounds.top, 155);

  win::DeleteDC(printer);
  // The memory DC goes before the bitmap, since the bitmap is still selected into it. The
  // reference called drawn also points into that bitmap, so the comparisons have to be done by
  // now.
  win::DeleteDC(mem);
  win::DeleteObject(bmp);
  win::DeleteObject(font);
  win::DeleteObject(red);
  win::DeleteObject(blue);
  win::DeleteMetaFile(mf);
}

}  // namespace
