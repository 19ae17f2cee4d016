// The file-open and file-save dialogs on a session drive: browsing into a
// folder by a double click and answering a DOS path, the filter, the
// default extension with the overwrite prompt, a missing file, cancel.
#include <cstring>
#include <functional>
#include <string>

#include "ctl_fixture.h"
#include "win/commdlg.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/dos.h"
#include "win/input.h"
#include "win/msgbox.h"
#include "win/timer.h"
#include "win/window.h"
#include "../../../platform/src/png.h"
#include "../../../platform/src/surface.h"

using namespace win;
using namespace ctltest;

namespace {

std::function<void(HWND)> g_act;  // what the user does in the dialog
std::vector<std::string> g_files, g_dirs;

std::vector<std::string> Items(HWND list) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[64] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

void Act(HWND, UINT, UINT id, DWORD) {
  KillTimer(0, id);
  HWND dlg = GetActiveWindow();
  g_files = Items(GetDlgItem(dlg, kOfnFiles));
  g_dirs = Items(GetDlgItem(dlg, kOfnDirs));
  if (g_act) g_act(dlg);
}

void TouchFile(const char* path) {
  HFILE h;
  ASSERT_EQ(dos::Create(path, 0, &h), 0) << path;
  dos::Close(h);
}

class FileDialogs : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    dos::MakeDir("C:\\FSEL");
    dos::MakeDir("C:\\FSEL\\SUB");
    TouchFile("C:\\FSEL\\A.TXT");
    TouchFile("C:\\FSEL\\B.DAT");
    TouchFile("C:\\FSEL\\SUB\\C.TXT");
    MsgBoxClearScript();
    MsgBoxClearJournal();
    std::memset(file, 0, sizeof file);
    ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent;
    ofn.lpstrFilter = "Text (*.txt)\0*.TXT\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "C:\\FSEL";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    g_act = nullptr;
  }
  void TearDown() override {
    g_act = nullptr;
    Controls::TearDown();
  }
  void When(std::function<void(HWND)> act) {
    g_act = std::move(act);
    SetTimer(0, 0, 1, Act);
  }
  char file[128];
  OPENFILENAME ofn;
};

void DoubleClickItem(HWND list, int i) {
  RECT r;
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  POINT p{static_cast<std::int16_t>(r.left + 5), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
  ClientToScreen(list, &p);
  inject::DoubleClick(p.x, p.y);
}

}  // namespace

TEST_F(FileDialogs, OpenBrowsesIntoAFolderAndAnswersItsDosPath) {
  When([](HWND dlg) {
    HWND dirs = GetDlgItem(dlg, kOfnDirs);
    DoubleClickItem(dirs, static_cast<int>(SendMessage(dirs, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>("[sub]"))));
    SetTimer(0, 0, 1, [](HWND, UINT, UINT id, DWORD) {
      KillTimer(0, id);
      HWND d = GetActiveWindow();
      g_files = Items(GetDlgItem(d, kOfnFiles));
      HWND files = GetDlgItem(d, kOfnFiles);
      DoubleClickItem(files, 0);
    });
  });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(file, "C:\\FSEL\\SUB\\C.TXT");
  EXPECT_EQ(ofn.nFileOffset, 12u);
  EXPECT_EQ(ofn.nFileExtension, 14u);
  EXPECT_EQ(g_files, std::vector<std::string>{"c.txt"});
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogs, TheFilterListsItsFilesAndATypedPatternRefilters) {
  std::vector<std::string> all;
  When([&](HWND dlg) {
    EXPECT_EQ(g_files, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(g_dirs, (std::vector<std::string>{"[..]", "[sub]"}));
    SetDlgItemText(dlg, kOfnEdit, "*.*");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    all = Items(GetDlgItem(dlg, kOfnFiles));
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(all, (std::vector<std::string>{"a.txt", "b.dat"}));
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled
}

TEST_F(FileDialogs, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  ofn.lpstrDefExt = "txt";
  ofn.Flags |= OFN_OVERWRITEPROMPT;
  MsgBoxScript({IDYES});
  When([](HWND) { inject::Type("a\r"); });
  EXPECT_TRUE(GetSaveFileName(&ofn));
  EXPECT_STREQ(file, "C:\\FSEL\\A.TXT");
  ASSERT_EQ(MsgBoxJournal().size(), 1u);
  EXPECT_NE(MsgBoxJournal()[0].text.find("already exists"), std::string::npos);
  // A new name is not asked about.
  MsgBoxClearJournal();
  When([](HWND) { inject::Type("new\r"); });
  EXPECT_TRUE(GetSaveFileName(&ofn));
  EXPECT_STREQ(file, "C:\\FSEL\\NEW.TXT");
  EXPECT_TRUE(MsgBoxJournal().empty());
}

TEST_F(FileDialogs, TheOpenDialogOnTheScreen) {
  std::string why;
  When([&](HWND dlg) {
    HideCaret(0);  // it blinks
    RECT r;
    GetWindowRect(dlg, &r);
    const gfx::Surface& s = gfx::Screen();
    gfx::Surface out = gfx::MakeSurface(r.right - r.left, r.bottom - r.top, 24, 0);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.Row(y - r.top)[x - r.left] = s.Row(y)[x];
    why = gfx::png::CheckGolden(out, std::string(KV_CTL_GOLDEN_DIR) + "/filedlg.png", 0, 0);
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(why, "");
}

TEST_F(FileDialogs, AMissingFileIsRefusedWhenItMustExist) {
  ofn.Flags |= OFN_FILEMUSTEXIST;
  MsgBoxScript({IDOK});
  When([](HWND) {
    inject::Type("nothere.txt\r");
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  ASSERT_EQ(MsgBoxJournal().size(), 1u);
  EXPECT_NE(MsgBoxJournal()[0].text.find("File not found"), std::string::npos);
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}
