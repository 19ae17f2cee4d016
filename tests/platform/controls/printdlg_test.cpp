// The print dialogs: the default printer answered without a dialog, the
// page range and copies chosen by input, a wrong range refused, and the
// set-up dialog's orientation written into the DEVMODE; the caller's hooks
// and templates.
#include <cstring>
#include <string>

#include "ctl_fixture.h"
#include "win/commdlg.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/printer.h"
#include "win/profile.h"
#include "win/window.h"
#include "controls/dlg_template.h"

using namespace win;
using namespace ctltest;

namespace {

void ClickItem(HWND dlg, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dlg, id), &r);
  inject::Click(r.left + 4, (r.top + r.bottom) / 2);
}

void Keys(const char* text) { inject::Type(text); }

class PrintDialogs : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    WriteProfileString("devices", "Office PDF", "PDF,FILE:");
    WriteProfileString("windows", "device", "Office PDF,PDF,FILE:");
    MsgBoxClearScript();
    MsgBoxClearJournal();
    pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = parent;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    pd.nFromPage = 1;
    pd.nToPage = 9;
    pd.nCopies = 1;
  }
  void TearDown() override {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    Controls::TearDown();
  }
  PRINTDLG pd;
};

std::string Name(HGLOBAL names, int which) {
  const char* base = static_cast<const char*>(GlobalLock(names));
  DEVNAMES dn;
  std::memcpy(&dn, base, sizeof dn);
  std::string s = base + (which == 0 ? dn.wDriverOffset : which == 1 ? dn.wDeviceOffset : dn.wOutputOffset);
  GlobalUnlock(names);
  return s;
}

}  // namespace

TEST_F(PrintDialogs, TheDefaultPrinterComesWithoutADialog) {
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(Name(pd.hDevNames, 0), "PDF");
  EXPECT_EQ(Name(pd.hDevNames, 1), "Office PDF");
  EXPECT_EQ(Name(pd.hDevNames, 2), "FILE:");
  const auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode));
  EXPECT_STREQ(dm->dmDeviceName, "Office PDF");
  GlobalUnlock(pd.hDevMode);
  EXPECT_NE(pd.hDC, 0);
  DeleteDC(pd.hDC);
  // Handles given with PD_RETURNDEFAULT are an error; so is no default printer.
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
  WriteProfileString("windows", "device", "");
  PRINTDLG none{};
  none.lStructSize = sizeof none;
  none.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlg(&none));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
}

TEST_F(PrintDialogs, ThePageRangeAndCopiesAreChosenByInput) {
  When([](HWND dlg) {
    ClickItem(dlg, kPdPages);
    inject::Key(VK_TAB, 0, true);  // to From, its text selected
    inject::Key(VK_TAB, 0, false);
    Keys("2");
    inject::Key(VK_TAB, 0, true);
    inject::Key(VK_TAB, 0, false);
    Keys("3");
    inject::Key(VK_TAB, 0, true);
    inject::Key(VK_TAB, 0, false);
    Keys("2\r");
  });
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
  EXPECT_EQ(pd.nFromPage, 2u);
  EXPECT_EQ(pd.nToPage, 3u);
  EXPECT_EQ(pd.nCopies, 2u);
  EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(PrintDialogs, AWrongRangeIsRefusedAndCancelAnswersFalse) {
  MsgBoxScript({IDOK});
  When([](HWND dlg) {
    ClickItem(dlg, kPdPages);
    SetDlgItemInt(dlg, kPdFrom, 5, FALSE);
    SetDlgItemInt(dlg, kPdTo, 12, FALSE);  // past nMaxPage
    inject::Key(VK_RETURN, 0, true);
    inject::Key(VK_RETURN, 0, false);
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(MsgBoxJournal().size(), 1u);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd.hDevMode, 0);
}

TEST_F(PrintDialogs, TheSetupDialogWritesTheOrientation) {
  pd.Flags = PD_PRINTSETUP;
  When([](HWND dlg) {
    ClickItem(dlg, kPdLandscape);
    inject::Key(VK_RETURN, 0, true);
    inject::Key(VK_RETURN, 0, false);
  });
  ASSERT_TRUE(PrintDlg(&pd));
  const auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
}

namespace {

std::vector<UINT> g_seen;
LPARAM g_initParam = 0;
bool g_ownItem = false;

UINT PrintHook(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  g_seen.push_back(msg);
  if (msg == WM_INITDIALOG) {
    g_initParam = l;
    g_ownItem = GetDlgItem(dlg, 400) != 0;
    SetDlgItemInt(dlg, kPdCopies, 3, FALSE);  // after the dialog filled its own
  }
  return msg == WM_COMMAND && w == IDCANCEL;  // keeps the dialog from Escape
}

}  // namespace

TEST_F(PrintDialogs, ThePrintHookStartsAfterTheDialogAndMayTakeItsMessages) {
  g_seen.clear();
  pd.Flags = PD_ENABLEPRINTHOOK;
  pd.lpfnPrintHook = PrintHook;
  When([](HWND) {
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
    inject::Key(VK_RETURN, 0, true);
    inject::Key(VK_RETURN, 0, false);
  });
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(pd.nCopies, 3u);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen[0], WM_INITDIALOG);
  EXPECT_EQ(g_initParam, reinterpret_cast<LPARAM>(&pd));
}

TEST_F(PrintDialogs, TheSetupDialogInTheCallersTemplateWithItsHook) {
  DialogTemplate t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 150, 60, "Page", 8, "MS Sans Serif");
  t.Item(0x80, "&Portrait", kPdPortrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 6, 6, 60, 12)
      .Item(0x80, "&Landscape", kPdLandscape, BS_AUTORADIOBUTTON, 6, 22, 60, 12)
      .Item(0x82, "Paper", 400, SS_LEFT, 6, 40, 40, 9)
      .Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 90, 6, 50, 14)
      .Item(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 90, 24, 50, 14);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(t.Size()));
  std::memcpy(GlobalLock(h), t.Data(), t.Size());
  GlobalUnlock(h);
  g_ownItem = false;
  pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPTEMPLATEHANDLE | PD_ENABLESETUPHOOK;
  pd.hSetupTemplate = h;
  pd.lpfnSetupHook = PrintHook;
  When([](HWND dlg) {
    ClickItem(dlg, kPdLandscape);
    inject::Key(VK_RETURN, 0, true);
    inject::Key(VK_RETURN, 0, false);
  });
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_TRUE(g_ownItem);
  const auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  GlobalFree(h);
  // What is asked for must be given.
  for (auto [flags, error] : {std::pair{PD_ENABLEPRINTHOOK, CDERR_NOHOOK}, {PD_ENABLEPRINTTEMPLATEHANDLE, CDERR_NOTEMPLATE},
                              {PD_ENABLEPRINTTEMPLATE, CDERR_NOHINSTANCE}}) {
    PRINTDLG bad = pd;
    bad.hDevMode = bad.hDevNames = 0;
    bad.Flags = flags;
    EXPECT_FALSE(PrintDlg(&bad));
    EXPECT_EQ(CommDlgExtendedError(), error) << flags;
  }
}

TEST_F(PrintDialogs, TheHelpButtonTellsTheOwner) {
  pd.Flags = PD_SHOWHELP;
  usertest::Log().clear();
  When([](HWND dlg) {
    ClickItem(dlg, kPshHelp);
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(PrintDlg(&pd));
  int told = 0;
  for (const auto& s : usertest::Log())
    told += s.hwnd == parent && s.msg == RegisterWindowMessage(HELPMSGSTRING) &&
            s.lParam == reinterpret_cast<LPARAM>(&pd);
  EXPECT_EQ(told, 1);
}
