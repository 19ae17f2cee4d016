// The print and print set-up dialogs (PrintDlg, see win/commdlg.h) over the
// printers of WIN.INI and the platform's printer driver, in the standard
// layout or the caller's template, the caller's hook first.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ctl_commdlg.h"
#include "controls/ctl_common.h"
#include "controls/dlg_template.h"
#include "win/commdlg.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/memory.h"
#include "win/printer.h"
#include "win/profile.h"

namespace win {
namespace {

struct Printer {
  std::string device, driver, port;
};

// WIN.INI [windows] device=name,driver,port.
bool DefaultPrinter(Printer* p) {
  char buf[256];
  GetProfileString("windows", "device", "", buf, sizeof buf);
  std::string s = buf;
  std::size_t a = s.find(','), b = a == std::string::npos ? a : s.find(',', a + 1);
  if (a == std::string::npos || b == std::string::npos) return false;
  *p = {s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)};
  return !p->device.empty();
}

HGLOBAL MakeDevNames(const Printer& p) {
  std::vector<char> block(sizeof(DEVNAMES));
  DEVNAMES dn{};
  auto add = [&](const std::string& s) {
    WORD at = static_cast<WORD>(block.size());
    block.insert(block.end(), s.begin(), s.end());
    block.push_back(0);
    return at;
  };
  dn.wDriverOffset = add(p.driver);
  dn.wDeviceOffset = add(p.device);
  dn.wOutputOffset = add(p.port);
  dn.wDefault = DN_DEFAULTPRN;
  std::memcpy(block.data(), &dn, sizeof dn);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(block.size()));
  if (h) {
    std::memcpy(GlobalLock(h), block.data(), block.size());
    GlobalUnlock(h);
  }
  return h;
}

HGLOBAL MakeDevMode(const Printer& p, HGLOBAL in) {
  DEVMODE dm{};
  const DEVMODE* given = in ? static_cast<const DEVMODE*>(GlobalLock(in)) : nullptr;
  int r = ExtDeviceMode(0, 0, &dm, p.device.c_str(), p.port.c_str(), given, nullptr,
                        static_cast<WORD>(DM_COPY | (given ? DM_MODIFY : 0)));
  if (given) GlobalUnlock(in);
  if (r != 1) return 0;
  HGLOBAL h = in ? in : GlobalAlloc(GMEM_MOVEABLE, sizeof dm);
  if (h) {
    std::memcpy(GlobalLock(h), &dm, sizeof dm);
    GlobalUnlock(h);
  }
  return h;
}


struct Asked {
  PRINTDLG* pd;
  Printer printer;
  DEVMODE dm;
  bool started = false;  // the hook had WM_INITDIALOG
  LPOFNHOOKPROC Hook() const {
    if (!started) return nullptr;
    if (pd->Flags & PD_PRINTSETUP) return (pd->Flags & PD_ENABLESETUPHOOK) ? pd->lpfnSetupHook : nullptr;
    return (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook : nullptr;
  }
  LPARAM Caller() const { return reinterpret_cast<LPARAM>(pd); }
  HWND Owner() const { return pd->hwndOwner; }
};

void Init(HWND dlg, Asked& a) {
  PRINTDLG& pd = *a.pd;
  std::string name = a.printer.device + " on " + a.printer.port;
  SetDlgItemText(dlg, 1088, name.c_str());
  if (pd.Flags & PD_PRINTSETUP) {
    CheckRadioButton(dlg, kPdPortrait, kPdLandscape, a.dm.dmOrientation == DMORIENT_LANDSCAPE ? kPdLandscape : kPdPortrait);
    return;
  }
  CheckRadioButton(dlg, kPdAll, kPdPages, (pd.Flags & PD_PAGENUMS) ? kPdPages : kPdAll);
  SetDlgItemInt(dlg, kPdFrom, pd.nFromPage, FALSE);
  SetDlgItemInt(dlg, kPdTo, pd.nToPage, FALSE);
  UINT copies = (pd.Flags & PD_USEDEVMODECOPIES) ? static_cast<UINT>(a.dm.dmCopies) : pd.nCopies;
  SetDlgItemInt(dlg, kPdCopies, copies ? copies : 1, FALSE);
  CheckDlgButton(dlg, kPdToFile, (pd.Flags & PD_PRINTTOFILE) ? 1 : 0);
  if (pd.Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(dlg, kPdToFile), FALSE);
}

LRESULT PrintProc(HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l) {
  LRESULT answer;
  Asked* asked = ctl::HookFirst(dlg, msg, w, l, Init, &answer);
  if (!asked || msg != WM_COMMAND) return answer;
  int id = LOWORD(static_cast<DWORD>(w));
  if (id == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  if (id != IDOK) return FALSE;
  PRINTDLG& pd = *asked->pd;
  if (pd.Flags & PD_PRINTSETUP) {
    asked->dm.dmOrientation = IsDlgButtonChecked(dlg, kPdLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    EndDialog(dlg, 1);
    return TRUE;
  }
  BOOL ok = TRUE, ok2 = TRUE, ok3 = TRUE;
  // A caller's template may leave the copies out: the caller's number stays.
  UINT copies = GetDlgItem(dlg, kPdCopies) ? GetDlgItemInt(dlg, kPdCopies, &ok, FALSE)
                : (pd.Flags & PD_USEDEVMODECOPIES) ? static_cast<UINT>(asked->dm.dmCopies) : pd.nCopies;
  if (!GetDlgItem(dlg, kPdCopies) && copies < 1) copies = 1;
  bool pages = IsDlgButtonChecked(dlg, kPdPages) != 0;
  UINT from = pages ? GetDlgItemInt(dlg, kPdFrom, &ok2, FALSE) : pd.nFromPage;
  UINT to = pages ? GetDlgItemInt(dlg, kPdTo, &ok3, FALSE) : pd.nToPage;
  if (!ok || copies < 1 || !ok2 || !ok3 || (pages && (from > to || from < pd.nMinPage || to > pd.nMaxPage))) {
    char msgText[96];
    std::snprintf(msgText, sizeof msgText, "Enter a number of copies, and pages from %u to %u.",
                  static_cast<unsigned>(pd.nMinPage), static_cast<unsigned>(pd.nMaxPage));
    MessageBox(dlg, msgText, "Print", MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  pd.Flags = (pd.Flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE)) | (pages ? PD_PAGENUMS : 0) |
             (IsDlgButtonChecked(dlg, kPdToFile) ? PD_PRINTTOFILE : 0);
  pd.nFromPage = from;
  pd.nToPage = to;
  if (pd.Flags & PD_USEDEVMODECOPIES) {
    asked->dm.dmCopies = static_cast<std::int16_t>(copies);
    pd.nCopies = 1;
  } else {
    pd.nCopies = copies;
  }
  EndDialog(dlg, 1);
  return TRUE;
}

int Ask(Asked& a) {
  bool setup = (a.pd->Flags & PD_PRINTSETUP) != 0;
  constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, setup ? 200 : 220, setup ? 80 : 110,
                   setup ? "Print Setup" : "Print", 8, "MS Sans Serif");
  t.Item(kStatic, "Printer:", 1089, SS_LEFT, 6, 6, 40, 9).Item(kStatic, "", 1088, SS_LEFT | SS_NOPREFIX, 46, 6, 110, 9);
  if (setup) {
    // Group boxes after what they hold: the mouse reaches the buttons.
    t.Item(kButton, "&Portrait", kPdPortrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 32, 90, 12)
        .Item(kButton, "&Landscape", kPdLandscape, BS_AUTORADIOBUTTON, 12, 48, 90, 12)
        .Item(kButton, "Orientation", 1072, BS_GROUPBOX | WS_GROUP, 6, 20, 110, 48);
  } else {
    bool nums = !(a.pd->Flags & PD_NOPAGENUMS);
    t.Item(kButton, "&All", kPdAll, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 32, 60, 12)
        .Item(kButton, "P&ages", kPdPages, BS_AUTORADIOBUTTON | (nums ? 0 : WS_DISABLED), 12, 48, 40, 12)
        .Item(kStatic, "&From:", 1090, SS_RIGHT | WS_GROUP, 54, 50, 22, 9)
        .Item(kEdit, "", kPdFrom, WS_BORDER | WS_TABSTOP | WS_GROUP | (nums ? 0 : WS_DISABLED), 78, 48, 24, 12)
        .Item(kStatic, "&To:", 1091, SS_RIGHT, 104, 50, 16, 9)
        .Item(kEdit, "", kPdTo, WS_BORDER | WS_TABSTOP | (nums ? 0 : WS_DISABLED), 122, 48, 24, 12)
        .Item(kStatic, "&Copies:", 1092, SS_LEFT, 6, 90, 30, 9)
        .Item(kEdit, "", kPdCopies, WS_BORDER | WS_TABSTOP | WS_GROUP, 40, 88, 24, 12)
        .Item(kButton, "Print to Fi&le", kPdToFile, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 80, 88, 70, 12,
              !(a.pd->Flags & PD_HIDEPRINTTOFILE))
        .Item(kButton, "Print Range", 1072, BS_GROUPBOX | WS_GROUP, 6, 20, 150, 62);
  }
  int x = setup ? 140 : 164;
  t.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, x, 6, 50, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, x, 24, 50, 14)
      .Item(kButton, "&Help", kPshHelp, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, x, 42, 50, 14,
            (a.pd->Flags & PD_SHOWHELP) != 0);
  const PRINTDLG& pd = *a.pd;
  DWORD own = setup ? PD_ENABLESETUPTEMPLATE : PD_ENABLEPRINTTEMPLATE;
  DWORD handle = setup ? PD_ENABLESETUPTEMPLATEHANDLE : PD_ENABLEPRINTTEMPLATEHANDLE;
  ctl::ShownTemplate shown =
      ctl::TemplateFor((pd.Flags & own) != 0, (pd.Flags & handle) != 0, pd.hInstance,
                       setup ? pd.lpSetupTemplateName : pd.lpPrintTemplateName,
                       setup ? pd.hSetupTemplate : pd.hPrintTemplate, t.Data());
  return ctl::ShowDialog(shown, pd.hInstance, pd.hwndOwner, PrintProc, reinterpret_cast<LPARAM>(&a));
}

// The printer the caller's DEVNAMES names, else the default one.
bool ChosenPrinter(const PRINTDLG& pd, Printer* p) {
  if (pd.hDevNames) {
    const char* base = static_cast<const char*>(GlobalLock(pd.hDevNames));
    if (base) {
      DEVNAMES dn;
      std::memcpy(&dn, base, sizeof dn);
      *p = {base + dn.wDeviceOffset, base + dn.wDriverOffset, base + dn.wOutputOffset};
      GlobalUnlock(pd.hDevNames);
      if (!p->device.empty()) return true;
    }
  }
  return DefaultPrinter(p);
}

}  // namespace

BOOL PrintDlg(PRINTDLG* pd) {
  ctl::SetCommDlgError(0);
  if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
    ctl::SetCommDlgError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  bool setup = (pd->Flags & PD_PRINTSETUP) != 0;
  if ((pd->Flags & (setup ? PD_ENABLESETUPHOOK : PD_ENABLEPRINTHOOK)) && !(setup ? pd->lpfnSetupHook : pd->lpfnPrintHook) &&
      !(pd->Flags & PD_RETURNDEFAULT)) {
    ctl::SetCommDlgError(CDERR_NOHOOK);
    return FALSE;
  }
  Printer p;
  if ((pd->Flags & PD_RETURNDEFAULT) && (pd->hDevMode || pd->hDevNames)) {
    ctl::SetCommDlgError(PDERR_RETDEFFAILURE);
    return FALSE;
  }
  if (!ChosenPrinter(*pd, &p)) {
    ctl::SetCommDlgError(PDERR_NODEFAULTPRN);
    return FALSE;
  }
  Asked a{pd, p, {}, false};
  HGLOBAL dm = MakeDevMode(p, pd->hDevMode);
  if (dm) {
    std::memcpy(&a.dm, GlobalLock(dm), sizeof a.dm);
    GlobalUnlock(dm);
  }
  if (!(pd->Flags & PD_RETURNDEFAULT) && Ask(a) != 1) {
    if (!pd->hDevMode && dm) GlobalFree(dm);
    return FALSE;
  }
  if (dm) {
    std::memcpy(GlobalLock(dm), &a.dm, sizeof a.dm);
    GlobalUnlock(dm);
  }
  pd->hDevMode = dm;
  if (!pd->hDevNames) pd->hDevNames = MakeDevNames(p);
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    const DEVMODE* mode = dm ? static_cast<const DEVMODE*>(GlobalLock(dm)) : nullptr;
    pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), mode)
                                        : CreateIC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), mode);
    if (dm) GlobalUnlock(dm);
  }
  return TRUE;
}

}  // namespace win
