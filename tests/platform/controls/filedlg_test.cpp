// The file-open and file-save dialogs on a session drive: browsing into a
// folder by a double click and answering a DOS path, the filter, the
// default extension with the overwrite prompt, a missing file, cancel; the
// caller's hook and template, several names, the current folder kept or
// changed, the error codes.
#include <cstring>
#include <functional>
#include <string>

#include "ctl_fixture.h"
#include "win/commdlg.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/dos.h"
#include "win/gdiobj.h"
#include "win/session.h"
#include "win/text.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"
#include "win/timer.h"
#include "win/window.h"
#include "controls/dlg_template.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "support.h"

using namespace win;
using namespace ctltest;

namespace {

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
  }
  // What the user does in the dialog, once its lists are kept.
  static void When(std::function<void(HWND)> act) {
    ctltest::When([act = std::move(act)](HWND dlg) {
      g_files = Items(GetDlgItem(dlg, kOfnFiles));
      g_dirs = Items(GetDlgItem(dlg, kOfnDirs));
      if (act) act(dlg);
    });
  }
  char file[128];
  OPENFILENAME ofn;
};

POINT ItemOnScreen(HWND list, int i) {
  RECT r;
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  POINT p{static_cast<std::int16_t>(r.left + 5), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
  ClientToScreen(list, &p);
  return p;
}

void DoubleClickItem(HWND list, int i) {
  POINT p = ItemOnScreen(list, i);
  inject::DoubleClick(p.x, p.y);
}

void ClickItem(HWND list, int i, UINT held = 0) {
  POINT p = ItemOnScreen(list, i);
  if (held) inject::Key(held, 0, true);
  inject::Click(p.x, p.y);
  if (held) inject::Key(held, 0, false);
  usertest::Pump();
}

void Enter() {
  inject::Key(VK_RETURN, 0, true);
  inject::Key(VK_RETURN, 0, false);
}

// What a caller's hook saw: each message with its parameters, and what it
// answers to OK and to Cancel.
struct HookSeen {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<HookSeen> g_hooked;
int g_refuseOk = 0;  // how many FILEOKSTRING to refuse
std::vector<UINT> g_shareAnswers;  // the answers to SHAREVISTRING, in turn
std::string g_inUse;               // the name it came with
bool g_keepOpen = false;  // takes IDCANCEL itself

UINT Hook(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  g_hooked.push_back({msg, w, l});
  if (msg == RegisterWindowMessage(FILEOKSTRING) && g_refuseOk > 0) {
    --g_refuseOk;
    return 1;
  }
  if (msg == RegisterWindowMessage(SHAREVISTRING) && !g_shareAnswers.empty()) {
    g_inUse = reinterpret_cast<const char*>(l);
    UINT say = g_shareAnswers.front();
    g_shareAnswers.erase(g_shareAnswers.begin());
    return say;
  }
  if (msg == WM_COMMAND && w == IDCANCEL && g_keepOpen) {
    SetDlgItemText(dlg, kOfnEdit, "b.dat");
    return TRUE;
  }
  return 0;
}

std::vector<HookSeen> Hooked(const char* registered) {
  std::vector<HookSeen> out;
  for (const HookSeen& h : g_hooked)
    if (h.msg == RegisterWindowMessage(registered)) out.push_back(h);
  return out;
}

}  // namespace

TEST_F(FileDialogs, OpenBrowsesIntoAFolderAndAnswersItsDosPath) {
  When([](HWND dlg) {
    HWND dirs = GetDlgItem(dlg, kOfnDirs);
    DoubleClickItem(dirs, static_cast<int>(SendMessage(dirs, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>("sub"))));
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
    EXPECT_EQ(g_dirs, (std::vector<std::string>{"c:\\", "fsel", "sub"}));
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
  ofn.Flags &= ~OFN_HIDEREADONLY;
  std::string why;
  When([&](HWND dlg) {
    HideCaret(0);  // it blinks
    why = gfx::png::CheckGolden(usertest::ScreenPart(dlg), std::string(KV_CTL_GOLDEN_DIR) + "/filedlg.png", 0, 0);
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

TEST_F(FileDialogs, TheHookHasTheFirstSayAndMayRefuseTheName) {
  g_hooked.clear();
  g_refuseOk = 1;
  g_keepOpen = true;
  ofn.lpstrFilter = "All files\0*.*\0";
  ofn.Flags |= OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  std::string afterRefusal;
  When([&](HWND dlg) {
    ClickItem(GetDlgItem(dlg, kOfnFiles), 1);  // b.dat
    // Escape is taken by the hook, which types the name; the first OK is
    // refused with the name already in the buffer, the second ends.
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
    Enter();
    Enter();
  });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(file, "C:\\FSEL\\B.DAT");
  ASSERT_FALSE(g_hooked.empty());
  EXPECT_EQ(g_hooked[0].msg, WM_INITDIALOG);
  EXPECT_EQ(g_hooked[0].l, reinterpret_cast<LPARAM>(&ofn));
  std::vector<HookSeen> sel = Hooked(LBSELCHSTRING);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].w, kOfnFiles);
  EXPECT_EQ(sel[0].l, MAKELONG(1, CD_LBSELCHANGE));
  std::vector<HookSeen> ok = Hooked(FILEOKSTRING);
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[0].l, reinterpret_cast<LPARAM>(&ofn));
  g_keepOpen = false;
}

TEST_F(FileDialogs, TheCallersTemplateReplacesTheStandardOne) {
  // The caller's own layout: the name, the file list and a note of its own
  // (id 300 in memory, 301 in the library's resource); no folder list, no
  // drives, no types.
  DialogTemplate t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 160, 90, "Pick", 8, "MS Sans Serif");
  t.Item(0x81, "", kOfnEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 6, 90, 12)
      .Item(0x83, "", kOfnFiles, WS_BORDER | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 6, 22, 90, 60)
      .Item(0x82, "Pick one", 300, SS_LEFT, 100, 40, 50, 9)
      .Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 6, 50, 14)
      .Item(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 100, 22, 50, 14);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(t.Size()));
  std::memcpy(GlobalLock(h), t.Data(), t.Size());
  GlobalUnlock(h);
  HINSTANCE lib = LoadLibrary("KVTESTRS");
  ASSERT_NE(lib, 0);
  struct {
    DWORD flag;
    HINSTANCE inst;
    int own;
  } forms[] = {{OFN_ENABLETEMPLATEHANDLE, h, 300}, {OFN_ENABLETEMPLATE, lib, 301}};
  for (const auto& form : forms) {
    OPENFILENAME o = ofn;
    o.Flags |= form.flag;
    o.hInstance = form.inst;
    o.lpTemplateName = "PICK";
    int own = form.own;
    bool mine = false, standard = true;
    When([&](HWND dlg) {
      mine = GetDlgItem(dlg, own) != 0;
      standard = GetDlgItem(dlg, kOfnDirs) != 0;
      DoubleClickItem(GetDlgItem(dlg, kOfnFiles), 0);
    });
    EXPECT_TRUE(GetOpenFileName(&o)) << form.flag;
    EXPECT_STREQ(file, "C:\\FSEL\\A.TXT");
    EXPECT_EQ(g_files, std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(mine) << form.flag;
    EXPECT_FALSE(standard) << form.flag;
    std::memset(file, 0, sizeof file);
  }
  FreeLibrary(lib);
  GlobalFree(h);
}

TEST_F(FileDialogs, CallersThatAskForWhatTheyDoNotGiveGetTheirErrorCode) {
  struct {
    DWORD flags;
    HINSTANCE inst;
    LPCSTR name;
    DWORD error;
  } cases[] = {
      {OFN_ENABLEHOOK, 0, nullptr, CDERR_NOHOOK},
      {OFN_ENABLETEMPLATE, 0, "PICK", CDERR_NOHINSTANCE},
      {OFN_ENABLETEMPLATE, usertest::kInst, nullptr, CDERR_NOTEMPLATE},
      {OFN_ENABLETEMPLATE, usertest::kInst, "NOSUCHDIALOG", CDERR_FINDRESFAILURE},
      {OFN_ENABLETEMPLATEHANDLE, 0, nullptr, CDERR_NOTEMPLATE},
      {0, 0, "a|b.txt", FNERR_INVALIDFILENAME},
  };
  for (const auto& c : cases) {
    OPENFILENAME o = ofn;
    char initial[16] = "";
    if (!c.flags) std::strcpy(initial, c.name);  // the name is the initial file
    o.lpstrFile = initial;
    o.nMaxFile = sizeof initial;
    o.Flags |= c.flags;
    o.hInstance = c.inst;
    o.lpTemplateName = c.flags ? c.name : nullptr;
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.flags;
  }
}

TEST_F(FileDialogs, SeveralNamesAnswerTheFolderThenTheNames) {
  ofn.lpstrFilter = "All files\0*.*\0";
  ofn.Flags |= OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  std::string edit;
  When([&](HWND dlg) {
    HWND files = GetDlgItem(dlg, kOfnFiles);
    ClickItem(files, 0);
    ClickItem(files, 1, VK_CONTROL);
    edit = Text(GetDlgItem(dlg, kOfnEdit));
    Enter();
  });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(edit, "a.txt b.dat");
  EXPECT_STREQ(file, "C:\\FSEL A.TXT B.DAT");
  EXPECT_EQ(ofn.nFileOffset, 8u);
  // One name is a whole path; a missing one among several is refused.
  MsgBoxScript({IDOK});
  When([](HWND dlg) {
    SetDlgItemText(dlg, kOfnEdit, "a.txt nothere.txt");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    SetDlgItemText(dlg, kOfnEdit, "b.dat");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(file, "C:\\FSEL\\B.DAT");
  EXPECT_EQ(ofn.nFileOffset, 8u);
  ASSERT_EQ(MsgBoxJournal().size(), 1u);
  EXPECT_NE(MsgBoxJournal()[0].text.find("nothere.txt"), std::string::npos);
}

TEST_F(FileDialogs, TheChosenFolderBecomesCurrentUnlessAskedNotTo) {
  char title[16];
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  for (DWORD keep : {OFN_NOCHANGEDIR, DWORD{0}}) {
    ASSERT_EQ(dos::ChangeDir("C:\\"), 0);
    ofn.Flags = OFN_HIDEREADONLY | keep;
    When([](HWND) { inject::Type("sub\\c.txt\r"); });
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, "C:\\FSEL\\SUB\\C.TXT");
    EXPECT_STREQ(title, "C.TXT");
    EXPECT_EQ(ofn.nFileExtension, 14u);
    char cur[64] = {};
    dos::GetCurrentDir(0, cur);
    EXPECT_STREQ(cur, keep ? "" : "FSEL\\SUB") << keep;
  }
  dos::ChangeDir("C:\\");
}

TEST_F(FileDialogs, AFileInUseIsRefusedUnlessTheHookLetsItThrough) {
  HFILE held = -1;
  ASSERT_EQ(dos::Open("C:\\FSEL\\A.TXT", dos::OPEN_ACCESS_READWRITE | dos::OPEN_SHARE_DENYREADWRITE, &held), 0);
  // Without a hook: a box, and the dialog stays.
  MsgBoxScript({IDOK});
  When([](HWND) {
    inject::Type("a.txt\r");
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  ASSERT_EQ(MsgBoxJournal().size(), 1u);
  EXPECT_NE(MsgBoxJournal()[0].text.find("in use"), std::string::npos);
  // The hook keeps it quietly the first time, lets it through the second.
  MsgBoxClearJournal();
  g_hooked.clear();
  g_shareAnswers = {OFN_SHARENOWARN, OFN_SHAREFALLTHROUGH};
  ofn.Flags |= OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  When([](HWND dlg) {
    SetDlgItemText(dlg, kOfnEdit, "a.txt");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(file, "C:\\FSEL\\A.TXT");
  EXPECT_TRUE(MsgBoxJournal().empty());
  std::vector<HookSeen> share = Hooked(SHAREVISTRING);
  ASSERT_EQ(share.size(), 2u);
  EXPECT_EQ(g_inUse, "C:\\FSEL\\A.TXT");
  // A caller aware of sharing is not asked.
  g_hooked.clear();
  ofn.Flags |= OFN_SHAREAWARE;
  When([](HWND) { inject::Type("a.txt\r"); });
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_TRUE(Hooked(SHAREVISTRING).empty());
  dos::Close(held);
}

TEST_F(FileDialogs, TheHelpButtonTellsTheOwner) {
  bool shown = true;
  When([&](HWND dlg) {
    shown = IsWindowVisible(GetDlgItem(dlg, kPshHelp));
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_FALSE(shown);  // only when asked for
  ofn.Flags |= OFN_SHOWHELP;
  usertest::Log().clear();
  When([](HWND dlg) {
    ClickOn(GetDlgItem(dlg, kPshHelp));
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  int told = 0;
  for (const auto& s : usertest::Log())
    if (s.hwnd == parent && s.msg == RegisterWindowMessage(HELPMSGSTRING)) {
      ++told;
      EXPECT_EQ(s.lParam, reinterpret_cast<LPARAM>(&ofn));
    }
  EXPECT_EQ(told, 1);
}

namespace {

// The steps of a person in the dialog, one a timer tick, the active window given.
std::vector<std::function<void(HWND)>> g_steps;

void NextStep(HWND, UINT, UINT id, DWORD) {
  KillTimer(0, id);
  if (g_steps.empty()) return;
  auto step = g_steps.front();
  g_steps.erase(g_steps.begin());
  step(GetActiveWindow());
  SetTimer(0, 0, 1, NextStep);
}

void Steps(std::vector<std::function<void(HWND)>> steps) {
  g_steps = std::move(steps);
  SetTimer(0, 0, 1, NextStep);
}

void Escape(HWND) {
  inject::Key(VK_ESCAPE, 0, true);
  inject::Key(VK_ESCAPE, 0, false);
}

struct Dir {
  std::string name;
  int depth;
  bool open;
  bool operator==(const Dir&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& o, const Dir& d) {
  return o << d.name << "/" << d.depth << (d.open ? "/open" : "/closed");
}

std::vector<Dir> Tree(HWND dlg) {
  HWND dirs = GetDlgItem(dlg, kOfnDirs);
  std::vector<Dir> out;
  std::vector<std::string> names = Items(dirs);
  for (std::size_t i = 0; i < names.size(); ++i) {
    DWORD data = static_cast<DWORD>(SendMessage(dirs, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    out.push_back({names[i], LOWORD(data), HIWORD(data) == 0});
  }
  return out;
}

}  // namespace

TEST_F(FileDialogs, TheDirectoriesAreTheTreeFromTheRootDownThenTheSubfolders) {
  dos::MakeDir("C:\\FSEL\\SUB\\DEEP");
  dos::MakeDir("C:\\FSEL\\SUB\\ALSO");
  ofn.lpstrInitialDir = "C:\\FSEL\\SUB";
  std::vector<Dir> start, atRoot, entered;
  int selected = -1;
  std::string folder;
  Steps({
      [&](HWND dlg) {
        start = Tree(dlg);
        selected = static_cast<int>(SendDlgItemMessage(dlg, kOfnDirs, LB_GETCURSEL, 0, 0));
        DoubleClickItem(GetDlgItem(dlg, kOfnDirs), 0);  // the root
      },
      [&](HWND dlg) {
        atRoot = Tree(dlg);
        // "fsel" chosen by a click, then Enter opens it.
        POINT p = ItemOnScreen(GetDlgItem(dlg, kOfnDirs), 1);
        inject::Click(p.x, p.y);
        Enter();
      },
      [&](HWND dlg) {
        entered = Tree(dlg);
        char buf[64];
        GetDlgItemText(dlg, kOfnFolder, buf, sizeof buf);
        folder = buf;
        Escape(dlg);
      },
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(start, (std::vector<Dir>{{"c:\\", 0, true}, {"fsel", 1, true}, {"sub", 2, true},
                                     {"also", 3, false}, {"deep", 3, false}}));
  EXPECT_EQ(selected, 2);  // the current folder
  ASSERT_FALSE(atRoot.empty());
  EXPECT_EQ(atRoot[0], (Dir{"c:\\", 0, true}));
  EXPECT_NE(std::find(atRoot.begin(), atRoot.end(), Dir{"fsel", 1, false}), atRoot.end());
  EXPECT_EQ(entered, (std::vector<Dir>{{"c:\\", 0, true}, {"fsel", 1, true}, {"sub", 2, false}}));
  EXPECT_EQ(folder, "c:\\fsel");
}

TEST_F(FileDialogs, TheDrivesListShowsEachDriveAndChoosingOneGoesThere) {
  kvtest::FreshSession("[Drives]\nC=drive_c\nA=floppy,removable\nD=disc,cdrom\n");
  dos::MakeDir("C:\\FSEL");
  dos::MakeDir("A:\\ON_A");
  struct Drive {
    std::string text;
    UINT kind;
    bool operator==(const Drive&) const = default;
  };
  std::vector<Drive> drives;
  std::vector<Dir> onA;
  Steps({
      [&](HWND dlg) {
        HWND combo = GetDlgItem(dlg, kOfnDrives);
        for (int i = 0; i < static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0)); ++i) {
          char buf[16] = {};
          SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
          drives.push_back({buf, static_cast<UINT>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0))});
        }
        ClickOn(combo);  // dropped: the list's first item is a:
        POINT p = OnScreen(combo, 20, -1);
        RECT r;
        GetClientRect(combo, &r);
        inject::Click(p.x, p.y + r.bottom);
      },
      [&](HWND dlg) {
        onA = Tree(dlg);
        Escape(dlg);
      },
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(drives, (std::vector<Drive>{{"a: ", DRIVE_REMOVABLE}, {"c: ", DRIVE_FIXED}, {"d: ", DRIVE_CDROM}}));
  EXPECT_EQ(onA, (std::vector<Dir>{{"a:\\", 0, true}, {"on_a", 1, false}}));
}

TEST_F(FileDialogs, TheReadOnlyBoxHoldsItsWholeText) {
  ofn.Flags &= ~OFN_HIDEREADONLY;
  int width = 0, need = 0;
  When([&](HWND dlg) {
    HWND box = GetDlgItem(dlg, kOfnReadOnly);
    RECT r;
    GetClientRect(box, &r);
    width = r.right;
    HDC dc = GetDC(box);
    SelectObject(dc, static_cast<HGDIOBJ>(SendMessage(box, WM_GETFONT, 0, 0)));
    SIZE extent;
    GetTextExtentPoint(dc, "Read Only", 9, &extent);
    ReleaseDC(box, dc);
    need = 13 + 4 + extent.cx;  // the square, the gap, the text
    Escape(dlg);
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_GE(width, need);
}
