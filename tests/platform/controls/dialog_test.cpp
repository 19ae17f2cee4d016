// Dialogs: a template in memory made into a dialog, navigated by the
// keyboard through IsDialogMessage (tab order, groups, mnemonics, Enter and
// Escape), the item helpers, and modal dialogs answered by posted input.
#include <cstring>
#include <string>
#include <vector>

#include "ctl_fixture.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/input.h"
#include "win/window.h"
#include "controls/dlg_template.h"
#include "display/png.h"
#include "gdi/surface.h"

using namespace win;
using namespace ctltest;

namespace {


constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
enum : WORD { kLabel = 10, kName = 11, kGroup = 12, kRadioA = 20, kRadioB = 21, kRadioC = 22, kCheck = 30 };

win::DialogTemplate Form() {
  win::DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 10, 10, 160, 110, "Form", 8,
             "MS Sans Serif");
  t.Item(kStatic, "&Name:", kLabel, SS_LEFT, 6, 8, 30, 10)
      .Item(kEdit, "", kName, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 110, 12)
      .Item(kButton, "Size", kGroup, BS_GROUPBOX | WS_GROUP, 6, 24, 80, 50)
      .Item(kButton, "Small", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 34, 60, 10)
      .Item(kButton, "Medium", kRadioB, BS_AUTORADIOBUTTON, 12, 46, 60, 10)
      .Item(kButton, "Large", kRadioC, BS_AUTORADIOBUTTON, 12, 58, 60, 10)
      .Item(kButton, "&Check", kCheck, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 94, 30, 60, 12)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 30, 86, 40, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 90, 86, 40, 14);
  return t;
}

struct DlgLog {
  LPARAM init = 0;
  std::vector<WORD> commands;
  std::string typed;
  bool endOnCommand = false;
  std::vector<std::pair<int, int>> clicks;  // screen points to click at WM_INITDIALOG
  std::string keys;                         // text to type at WM_INITDIALOG
};
DlgLog g_dlg;

BOOL FormProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG:
      g_dlg.init = l;
      if (!g_dlg.keys.empty()) inject::Type(g_dlg.keys.c_str());
      for (auto [x, y] : g_dlg.clicks) inject::Click(x, y);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(static_cast<DWORD>(l)) != BN_CLICKED) return FALSE;
      g_dlg.commands.push_back(w);
      if (g_dlg.endOnCommand && (w == IDOK || w == IDCANCEL)) {
        char buf[64];
        GetDlgItemText(dlg, kName, buf, sizeof buf);
        g_dlg.typed = buf;
        EndDialog(dlg, w == IDOK ? 77 : IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

class Dialogs : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    g_dlg = {};
  }
};

void DlgPump(HWND dlg) {
  MSG m;
  for (int guard = 0; guard < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD); ++guard) {
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

void Key(HWND dlg, UINT vk, std::vector<UINT> held = {}) {
  for (UINT h : held) inject::Key(h, 0, true);
  inject::Key(vk, 0, true);
  inject::Key(vk, 0, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) inject::Key(*it, 0, false);
  DlgPump(dlg);
}

int FocusId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : -1; }

std::string ClassName(HWND h) {
  char cls[16] = {};
  GetClassName(h, cls, sizeof cls);
  return cls;
}

}  // namespace

TEST_F(Dialogs, ATemplateMakesTheDialogAndTheKeyboardGoesThroughItsTabOrderAndGroups) {
  win::DialogTemplate t = Form();
  HWND dlg = CreateDialogIndirectParam(usertest::kInst, t.Data(), parent, FormProc, 1234);
  ASSERT_NE(dlg, 0);
  DlgPump(dlg);
  EXPECT_EQ(ClassName(dlg), "#32770");
  EXPECT_EQ(g_dlg.init, 1234);
  EXPECT_EQ(FocusId(), kName);  // the first tab stop
  // Dialog units from the dialog font: MS Sans Serif 8 made bold, 6 x 13
  // pixels a character; without a dialog the system font's 7 x 16.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dlg, &r);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 13);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(7, 16));
  RECT edit;
  GetWindowRect(GetDlgItem(dlg, kName), &edit);
  EXPECT_EQ(edit.right - edit.left, 110 * r.right / 4);
  EXPECT_EQ(edit.bottom - edit.top, 12 * r.bottom / 8);

  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), kRadioA);
  Key(dlg, VK_DOWN);  // within the group: moves and checks
  EXPECT_EQ(FocusId(), kRadioB);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), 1u);
  Key(dlg, VK_DOWN);
  Key(dlg, VK_DOWN);  // round to the first
  EXPECT_EQ(FocusId(), kRadioA);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioC), 0u);
  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), kCheck);
  Key(dlg, VK_SPACE);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), 1u);
  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), IDOK);
  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), IDCANCEL);
  // The push button with the focus looks the default one.
  auto kind = [&](int id) { return GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE) & 0x0F; };
  EXPECT_EQ(kind(IDCANCEL), static_cast<LONG>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(kind(IDOK), static_cast<LONG>(BS_PUSHBUTTON));
  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), kName);  // round again
  EXPECT_EQ(kind(IDOK), static_cast<LONG>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(kind(IDCANCEL), static_cast<LONG>(BS_PUSHBUTTON));
  Key(dlg, VK_TAB, {VK_SHIFT});
  EXPECT_EQ(FocusId(), IDCANCEL);
  // Mnemonics: Alt+C clicks the check box; a label's goes to the control after it.
  Key(dlg, 'C', {0x12});
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), 0u);
  EXPECT_EQ(FocusId(), kCheck);
  Key(dlg, 'N', {0x12});
  EXPECT_EQ(FocusId(), kName);
  // Typing stays in the edit; Enter is the default button, Escape is Cancel.
  inject::Type("ab");
  DlgPump(dlg);
  EXPECT_EQ(Text(GetDlgItem(dlg, kName)), "ab");
  g_dlg.commands.clear();
  Key(dlg, VK_RETURN);
  Key(dlg, VK_ESCAPE);
  EXPECT_EQ(g_dlg.commands, (std::vector<WORD>{IDOK, IDCANCEL}));
  // Enter on a push button with the focus presses that one.
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  g_dlg.commands.clear();
  Key(dlg, VK_RETURN);
  EXPECT_EQ(g_dlg.commands, std::vector<WORD>{IDCANCEL});
  // A disabled control is skipped.
  EnableWindow(GetDlgItem(dlg, kCheck), FALSE);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, kRadioA), FALSE)), IDOK);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, TabLeavesAComboFromItsEdit) {
  win::DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 120, 60, "Combo", 8, "MS Sans Serif");
  t.Item(0x85, "", 40, CBS_DROPDOWN | WS_TABSTOP | WS_GROUP, 6, 6, 80, 50)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 6, 40, 40, 14);
  HWND dlg = CreateDialogIndirect(usertest::kInst, t.Data(), parent, FormProc);
  ASSERT_NE(dlg, 0);
  DlgPump(dlg);
  HWND combo = GetDlgItem(dlg, 40);
  EXPECT_EQ(GetFocus(), GetDlgItem(combo, kComboEditId));  // the combo gives its focus to its edit
  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), IDOK);
  Key(dlg, VK_TAB, {VK_SHIFT});
  EXPECT_EQ(GetFocus(), GetDlgItem(combo, kComboEditId));
  inject::Type("x");
  DlgPump(dlg);
  EXPECT_EQ(Text(combo), "x");
  DestroyWindow(dlg);
}

TEST_F(Dialogs, APrivateClassThatCallsDefDlgProcIsADialog) {
  // A class of the program's own with the dialog's extra bytes, whose
  // procedure leaves what it does not take to DefDlgProc.
  static std::vector<UINT> classSaw;
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_SETFONT || m == WM_INITDIALOG) classSaw.push_back(m);
      return DefDlgProc(h, m, w, l);
    }
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = P::Proc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = usertest::kInst;
  wc.lpszClassName = "OwnDialog";
  ASSERT_NE(RegisterClass(&wc), 0);
  win::DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 160, 110, "Own", 8, "MS Sans Serif", "OwnDialog");
  t.Item(kEdit, "", kName, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 110, 12)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 86, 40, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 90, 86, 40, 14);
  HWND dlg = CreateDialogIndirectParam(usertest::kInst, t.Data(), parent, FormProc, 99);
  ASSERT_NE(dlg, 0);
  DlgPump(dlg);
  EXPECT_EQ(ClassName(dlg), "OwnDialog");
  EXPECT_EQ(classSaw, (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));  // through the class's procedure
  EXPECT_EQ(g_dlg.init, 99);                                          // to the dialog procedure
  EXPECT_EQ(FocusId(), kName);                                        // the default focus
  EXPECT_NE(SendDlgItemMessage(dlg, kName, WM_GETFONT, 0, 0), 0);     // the template's font
  Key(dlg, VK_TAB);
  EXPECT_EQ(FocusId(), IDOK);
  SendMessage(dlg, WM_CLOSE, 0, 0);  // DefDlgProc's Cancel
  EXPECT_EQ(g_dlg.commands, std::vector<WORD>{IDCANCEL});
  DestroyWindow(dlg);
  EXPECT_TRUE(UnregisterClass("OwnDialog", usertest::kInst));
}

TEST_F(Dialogs, TheItemHelpers) {
  win::DialogTemplate t = Form();
  HWND dlg = CreateDialogIndirect(usertest::kInst, t.Data(), parent, FormProc);
  ASSERT_NE(dlg, 0);
  SetDlgItemInt(dlg, kName, static_cast<UINT>(-42), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<std::int16_t>(GetDlgItemInt(dlg, kName, &ok, TRUE)), -42);
  EXPECT_TRUE(ok);
  EXPECT_EQ(GetDlgItemInt(dlg, kName, &ok, FALSE), 0u);  // negative, unsigned
  EXPECT_FALSE(ok);
  SetDlgItemText(dlg, kName, "12x");
  GetDlgItemInt(dlg, kName, &ok, TRUE);
  EXPECT_FALSE(ok);
  SetDlgItemText(dlg, kName, " 65535 ");
  EXPECT_EQ(GetDlgItemInt(dlg, kName, &ok, FALSE), 65535u);
  EXPECT_TRUE(ok);
  CheckRadioButton(dlg, kRadioA, kRadioC, kRadioC);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA) + IsDlgButtonChecked(dlg, kRadioB), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioC), 1u);
  CheckDlgButton(dlg, kCheck, 1);
  EXPECT_EQ(SendDlgItemMessage(dlg, kCheck, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(GetDlgItem(dlg, 999), 0);
  EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, kRadioC), FALSE), GetDlgItem(dlg, kRadioA));
  EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, kRadioA), TRUE), GetDlgItem(dlg, kRadioC));
  // WM_CLOSE is Cancel.
  SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_dlg.commands, std::vector<WORD>{IDCANCEL});
  EXPECT_TRUE(IsWindow(dlg));
}

TEST_F(Dialogs, AModalDialogRunsItsLoopUntilEndDialogAndGivesBackTheOwner) {
  win::DialogTemplate t = Form();
  g_dlg.endOnCommand = true;
  g_dlg.keys = "hello\r";
  EXPECT_EQ(DialogBoxIndirectParam(usertest::kInst, t.Data(), parent, FormProc, 5), 77);
  EXPECT_EQ(g_dlg.typed, "hello");
  EXPECT_EQ(g_dlg.init, 5);
  EXPECT_TRUE(IsWindowEnabled(parent));
  // Answered by a click on Cancel: where it will be is known from the template.
  g_dlg = {};
  g_dlg.endOnCommand = true;
  HWND probe = CreateDialogIndirect(usertest::kInst, t.Data(), parent, FormProc);
  RECT cancel;
  GetWindowRect(GetDlgItem(probe, IDCANCEL), &cancel);
  DestroyWindow(probe);
  g_dlg.clicks = {{(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2}};
  EXPECT_EQ(DialogBoxIndirect(usertest::kInst, t.Data(), parent, FormProc), IDCANCEL);
  EXPECT_EQ(g_dlg.commands, std::vector<WORD>{IDCANCEL});
}

TEST_F(Dialogs, ADialogOnTheScreen) {
  win::DialogTemplate t = Form();
  HWND dlg = CreateDialogIndirect(usertest::kInst, t.Data(), parent, FormProc);
  SetDlgItemText(dlg, kName, "Dupont");
  CheckRadioButton(dlg, kRadioA, kRadioC, kRadioB);
  SetActiveWindow(dlg);
  DlgPump(dlg);
  HideCaret(0);  // it blinks
  RECT r;
  GetWindowRect(dlg, &r);
  const gfx::Surface& s = gfx::Screen();
  ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= s.width && r.bottom <= s.height)
      << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  std::string why = gfx::png::CheckGolden(usertest::ScreenPart(dlg), std::string(KV_CTL_GOLDEN_DIR) + "/dialog.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}
