// File primitives: the DOS form, drives, the selector, and the binding of
// the 32-bit file service (KVFIC416 beside the program).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/dosprim_bind.h"
#include "core/fsel.h"
#include "core/names.h"
#include "support.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/session.h"
#include "win/window.h"

namespace {

using namespace kv;

// Gives the host path behind a path on drive C: C("F/A.TXT") is Root()/drive_c/F/A.TXT, which the
// primitives see as C:\F\A.TXT. Tests plant and read files through it without using the primitives
// under test.
std::string C(const std::string& rel) { return win::session::Root() + "/drive_c/" + rel; }

// A fresh session whose Windows is 3.1: the primitives keep to DOS.
class DosPrim : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession("[Windows]\r\nVersion=3.10\r\n");
    // G() is state shared by the tests, so what an earlier one left bound or switched is cleared
    // here by hand.
    dosbind::G()->service = 0;
    dosbind::G()->compat = 0;
  }
};

TEST_F(DosPrim, OpenModesGiveTheirAccessAndSharing) {
  ASSERT_TRUE(kvtest::WriteFile(C("M.TXT"), "abc"));
  // Modes 15 and 13 differ in bit 1 alone, which decides whether the write succeeds. Modes 13 and
  // 1 differ in bits 2 and 3, which decide whether a second reader gets in. 0x2F is 15 plus 0x20,
  // so its lost sharing can come from bit 5 only.
  struct Case {
    std::uint32_t mode;
    bool compat;
    bool canWrite;
    bool secondReaderOk;  // another deny-none read open succeeds
  } cases[] = {
      {15, false, true, true},   // read and write, deny none
      {13, false, false, true},  // read, deny none
      {1, false, false, false},  // read, compatibility
      {15, true, true, false},   // the switch forces compatibility
      {0x2F, false, true, false},  // bit 5 forces compatibility
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    vDOS_ShareCompat(c.compat);
    std::int16_t h = 0;
    ASSERT_TRUE(bDOS_OpenFile("C:\\M.TXT", c.mode, &h));
    EXPECT_EQ(bDOS_WriteFile(h, "x", 1), c.canWrite ? 1 : 0);
    // The switch goes off again before the second open, so a refusal there comes from the sharing
    // the first handle still holds and not from how the second is opened.
    vDOS_ShareCompat(0);
    // Starts at -1 so that a refused open leaves nothing to close below.
    std::int16_t h2 = -1;
    EXPECT_EQ(bDOS_OpenFile("C:\\M.TXT", 13, &h2), c.secondReaderOk ? 1 : 0);
    if (h2 >= 0) bDOS_CloseFile(h2);
    EXPECT_TRUE(bDOS_CloseFile(h));
  }
}

TEST_F(DosPrim, ReadWithAndWithoutCountAndLastError) {
  ASSERT_TRUE(kvtest::WriteFile(C("R.BIN"), std::string(5000, 'r')));
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_OpenFile("C:\\R.BIN", 13, &h));
  std::string buf(10000, 0);
  std::uint32_t done = 0;
  // With a count to fill in, a short read succeeds: 10000 bytes are asked for and 5000 reported.
  EXPECT_TRUE(bDOS_ReadFile(h, buf.data(), 10000, &done));
  EXPECT_EQ(done, 5000u);
  ASSERT_TRUE(bDOS_SeekFile(h, 0, 0, nullptr));
  // Without a count the caller couldn't learn of the shortfall, so the same short read counts as a
  // failure. The seek back to 0 gives this read the same 5000 bytes to find.
  EXPECT_FALSE(bDOS_ReadFile(h, buf.data(), 10000, nullptr));
  bDOS_CloseFile(h);
  EXPECT_FALSE(bDOS_OpenFile("C:\\NONE.TXT", 13, &h));
  EXPECT_EQ(h, -1);
  EXPECT_EQ(lDOS_GetLastError(), 2);
  EXPECT_TRUE(bDOS_IsFileExist("C:\\R.BIN"));
  // The existence test that just succeeded has replaced the earlier code 2 with 0, so an error
  // code must be read before the next primitive is called.
  EXPECT_EQ(lDOS_GetLastError(), 0);
  EXPECT_EQ(lDOS_FileSize("C:\\R.BIN"), 5000);
  EXPECT_EQ(lDOS_FileSize("C:\\NONE.TXT"), -1);
}

TEST_F(DosPrim, CreateWriteSetSizeAndReadOnlyMode) {
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_CreateFile("C:\\W.BIN", 15, &h));
  std::string data(10000, 'w');
  EXPECT_TRUE(bDOS_WriteFile(h, data.data(), 10000));
  // Cuts the 10000 bytes written to 1234. The size is checked by name only after the flush, the
  // commit and the close, so that none of them can bring back the old length.
  EXPECT_TRUE(bDOS_SetSize(h, 1234));
  EXPECT_TRUE(bDOS_FlushFile(h));
  EXPECT_TRUE(bDOS_CommitFile(h));
  EXPECT_TRUE(bDOS_CloseFile(h));
  EXPECT_EQ(lDOS_FileSize("C:\\W.BIN"), 1234);
  // Mode bit 0 without bit 1 gives the new file the read-only attribute.
  ASSERT_TRUE(bDOS_CreateFile("C:\\RO.BIN", 1, &h));
  bDOS_CloseFile(h);
  std::uint16_t attrib = 0;
  ASSERT_TRUE(bDOS_GetAttrib("C:\\RO.BIN", &attrib));
  EXPECT_TRUE(attrib & 0x01);
  // The plain delete refuses a read-only file and leaves it in place, which gives
  // bDOS_DeleteReadOnly something to remove.
  EXPECT_FALSE(bDOS_DeleteFile("C:\\RO.BIN"));
  EXPECT_TRUE(bDOS_DeleteReadOnly("C:\\RO.BIN"));
  EXPECT_FALSE(bDOS_IsFileExist("C:\\RO.BIN"));
}

TEST_F(DosPrim, SetTimeKeepsWhatIsMinusOne) {
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_CreateFile("C:\\T.TXT", 15, &h));
  DOS_DateHeure dh{2001, 2, 3, 4, 5, 6};
  ASSERT_TRUE(bDOS_SetTime(h, &dh));
  // 0xFFFF is -1 in 16 bits. In the year it keeps the whole date and in the hour the whole time:
  // the zeros beside it aren't applied, so month 2 and second 6 survive.
  DOS_DateHeure keep{0xFFFF, 0, 0, 0xFFFF, 0, 0};
  EXPECT_TRUE(bDOS_SetTime(h, &keep));
  DOS_DateHeure got{};
  ASSERT_TRUE(bDOS_GetTime(h, &got));
  // The unary plus hands EXPECT_EQ a promoted int instead of a reference to the field itself.
  EXPECT_EQ(+got.wAnnee, 2001);
  EXPECT_EQ(+got.wMois, 2);
  EXPECT_EQ(+got.wHeure, 4);
  EXPECT_EQ(+got.wSeconde, 6);
  bDOS_CloseFile(h);
}

TEST_F(DosPrim, FindGivesFoldersOrFilesNeverDots) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\F"));
  ASSERT_TRUE(bDOS_CreateDir("C:\\F\\SUB"));
  ASSERT_TRUE(kvtest::WriteFile(C("F/A.TXT"), "a"));
  DOS_Recherche r{};
  // Attribute 0x10 asks for folders: SUB is the one match and the next call ends the search, so
  // "." and ".." are left out as well as A.TXT. Attribute 0 below gives the files instead.
  ASSERT_TRUE(bDOS_FindFirst("C:\\F\\*.*", &r, 0x10));
  EXPECT_STREQ(r.szNomLong, "SUB");
  EXPECT_TRUE(+r.wAttrib & 0x10);
  EXPECT_FALSE(bDOS_FindNext(&r));
  ASSERT_TRUE(bDOS_FindFirst("C:\\F\\*.*", &r, 0x00));
  EXPECT_STREQ(pszDOS_NomCourtTrouve(&r), "A.TXT");
  EXPECT_EQ(+r.dwTaille, 1u);
  EXPECT_FALSE(bDOS_FindNext(&r));
  char name[16];
  // The result is the length of the name, 3 for SUB. A.TXT needs 6 bytes with its terminator, so a
  // buffer of 5 gives 0 below.
  EXPECT_EQ(nDOS_NomCourt("C:\\F\\SUB", name, sizeof name), 3);
  EXPECT_STREQ(name, "SUB");
  EXPECT_EQ(nDOS_NomLong("C:\\F\\A.TXT", name, 5), 0);  // too long for the buffer
}

TEST_F(DosPrim, CopyKeepsDateAndFoldersMove) {
  ASSERT_TRUE(kvtest::WriteFile(C("S.BIN"), std::string(9000, 's')));
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_OpenFile("C:\\S.BIN", 15, &h));
  // A date well in the past, so that 1999 on the copy can only have come from the source.
  DOS_DateHeure dh{1999, 12, 31, 23, 58, 0};
  ASSERT_TRUE(bDOS_SetTime(h, &dh));
  bDOS_CloseFile(h);
  // The destination comes first and the source second.
  ASSERT_TRUE(bDOS_CopyFile("C:\\D.BIN", "C:\\S.BIN"));
  EXPECT_EQ(kvtest::ReadFile(C("D.BIN")), std::string(9000, 's'));
  DOS_DateHeure got{};
  ASSERT_TRUE(bDOS_FFGetTime("C:\\D.BIN", &got));
  EXPECT_EQ(+got.wAnnee, 1999);
  EXPECT_FALSE(bDOS_CopyFile("C:\\E.BIN", "C:\\MISSING.BIN"));
  EXPECT_EQ(lDOS_GetLastError(), 2);

  char dir[261];
  ASSERT_TRUE(bDOS_CreateDir("C:\\WORK"));
  // Lower case and a closing backslash are accepted; the current folder then reads back as
  // C:\WORK, with the case it was created in and no backslash.
  EXPECT_TRUE(bFIC_ChangeRepertoire("c:\\work\\"));
  ASSERT_TRUE(bDOS_GetCurDir(0, dir, sizeof dir));
  EXPECT_STREQ(dir, "C:\\WORK");
  EXPECT_EQ(cDOS_GetDrive(), 'C');
  // A rename to another folder moves the file. The bare D.BIN below is then found through the
  // current folder set above.
  EXPECT_TRUE(bDOS_RenameFile("C:\\D.BIN", "C:\\WORK\\D.BIN"));
  EXPECT_TRUE(bDOS_IsFileExist("D.BIN"));
}

TEST_F(DosPrim, DrivesAnswerFromTheDriveMap) {
  kvtest::FreshSession(
      "[Drives]\r\nC=drive_c\r\nA=floppy,removable\r\nE=cd,cdrom\r\nN=net,remote\r\n"
      "[Windows]\r\nVersion=3.10\r\n");
  // Starts at 7 so that the 0 expected below shows that the call wrote it. The calls after it pass
  // null, which is accepted.
  std::uint16_t flags = 7;
  EXPECT_EQ(nDOS_DriveType('c', &flags), 3);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(nDOS_DriveType('A', nullptr), 2);
  EXPECT_EQ(nDOS_DriveType('E', nullptr), 5);
  EXPECT_EQ(nDOS_DriveType('N', nullptr), 4);
  // Q has no entry in the map. The numbers match those of the Windows GetDriveType: 1 no such
  // root, 2 removable, 3 fixed, 4 remote, 5 CD-ROM.
  EXPECT_EQ(nDOS_DriveType('Q', nullptr), 1);
  EXPECT_TRUE(bFIC_LecteurCDROM('e'));
  EXPECT_FALSE(bFIC_LecteurCDROM('C'));
  EXPECT_TRUE(bFIC_LecteurPret('A'));
  EXPECT_FALSE(bFIC_LecteurPret('Q'));
  EXPECT_FALSE(bFIC_LecteurAccessible('E'));  // CD-ROM drives are not
  EXPECT_TRUE(bFIC_LecteurAccessible('N'));
  EXPECT_FALSE(bDOS_SetDrive('Q'));
  EXPECT_TRUE(bDOS_SetDrive('a'));
  EXPECT_EQ(cDOS_GetDrive(), 'A');
  EXPECT_GT(lDOS_DiskFree('C'), 0);
  EXPECT_EQ(lDOS_DiskFree('!'), -1);
  EXPECT_TRUE(bDOS_EstLecteurSeul("c:"));
  EXPECT_FALSE(bDOS_EstLecteurSeul("c:\\"));
  // The dot in the folder A.B doesn't count: an extension is looked for in the last part of the
  // path only, and null means there is none.
  EXPECT_EQ(pszFIC_Extension("C:\\A.B\\NAME"), nullptr);
  EXPECT_STREQ(pszFIC_Extension("C:\\A.B\\NAME.TXT"), ".TXT");
}

TEST_F(DosPrim, ShareTestLeavesNothingBehind) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\SH"));
  EXPECT_EQ(nDOS_TestePartage("C:\\SH"), 1);
  EXPECT_TRUE(bDOS_IsShare("C:\\SH\\"));
  DOS_Recherche r{};
  // The probe for sharing must clean up after itself: the folder was new, so a file found here
  // could only be one it left.
  EXPECT_FALSE(bDOS_FindFirst("C:\\SH\\*.*", &r, 0));
  EXPECT_EQ(nDOS_TestePartage("C:\\NOWHERE"), 4);
}

TEST_F(DosPrim, SelectorBuildsTheRequestAndSplitsTheAnswer) {
  fsel::ClearJournal();
  // Two answers, taken in order by the two calls below: a chosen path, then an empty one carrying
  // dialog error 12289.
  fsel::Script({{"C:\\DATA\\REPORT.TXT"}, {"", 12289}});
  char folder[261] = "C:\\DATA", file[261] = "C:\\DATA\\OLD.TXT", ext[261] = "txt", out[261];
  // Pairs of label and patterns, each part ended by a newline. The extension "txt" stands in the
  // second pair, hence filter index 2, counted from 1.
  const char* filter = "Images\n*.bmp;*.pcx\nTextes\n*.doc;*.txt\n";
  ASSERT_TRUE(bDOS_SelectFile("APP", folder, filter, file, "Choisir", ext, 1 | 4 | 32, out));
  const fsel::Request& rq = fsel::Journal().back();
  EXPECT_TRUE(rq.save);
  EXPECT_EQ(rq.filterIndex, 2u);
  EXPECT_EQ(rq.file, "OLD.TXT");  // its folder is the given one
  EXPECT_EQ(rq.filter.find('\n'), std::string::npos);
  EXPECT_EQ(rq.flags, fsel::OFN_HIDEREADONLY | fsel::OFN_NOCHANGEDIR | fsel::OFN_PATHMUSTEXIST |
                          fsel::OFN_OVERWRITEPROMPT);
  // The answer is split over the buffers: the folder loses its last backslash, the name its
  // extension and the extension its dot. With these flags the output holds the bare name, whereas
  // the calls with 2 | 4 further down get the full path.
  EXPECT_STREQ(out, "REPORT.TXT");
  EXPECT_STREQ(folder, "C:\\DATA");
  EXPECT_STREQ(file, "REPORT");
  EXPECT_STREQ(ext, "TXT");
  // A dialog error empties the outputs and is logged.
  win::DWORD beeps = win::MessageBeepCount();
  EXPECT_FALSE(bDOS_SelectFile("APP", folder, filter, file, "Choisir", ext, 2 | 4, out));
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(folder, "");
  EXPECT_EQ(fsel::Journal().back().flags, fsel::OFN_HIDEREADONLY | fsel::OFN_NOCHANGEDIR | fsel::OFN_FILEMUSTEXIST);
  EXPECT_EQ(win::MessageBeepCount(), beeps + 1);
  // The log is written in the one-byte Windows character set, where E9 is the accented e, so the
  // comparison is by bytes and not UTF-8.
  EXPECT_EQ(kvtest::ReadFile(C("RESFILE.ERR")), "Erreur s\xE9lecteur de fichier 12289\n");
}

TEST_F(DosPrim, SelectorAnswersFromTheEnvironmentAfterTheScript) {
  // Answers are parted by bars, and "#5" stands for dialog error 5.
  setenv("KV_FSEL_ANSWERS", "C:\\A.TXT|#5|", 1);
  fsel::Script({{"C:\\FIRST.TXT"}});
  char folder[261] = "", file[261] = "", ext[261] = "", out[261];
  std::vector<std::string> got;
  // Turn 0 takes the script's path, turn 1 C:\A.TXT and turn 2 the error. The last two turns give
  // an empty text without a log line, so the log holds error 5 alone.
  for (int i = 0; i < 5; ++i) {
    bDOS_SelectFile("", folder, "", file, "", ext, 0, out);
    got.push_back(out);
  }
  // The variable belongs to the whole process, so it must go before another test opens the
  // selector.
  unsetenv("KV_FSEL_ANSWERS");
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\FIRST.TXT", "C:\\A.TXT", "", "", ""}));
  EXPECT_EQ(kvtest::ReadFile(C("RESFILE.ERR")), "Erreur s\xE9lecteur de fichier 5\n");
}

TEST_F(DosPrim, SelectorShowsTheOpenDialogWhenDialogsAreOnTheScreen) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\PICK"));
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_CreateFile("C:\\PICK\\REPORT.TXT", 15, &h));
  bDOS_CloseFile(h);
  fsel::ClearJournal();
  win::MsgBoxOnScreen(true);
  // A person types the name and presses Enter in the dialog.
  win::inject::Type("report.txt\r");
  char folder[261] = "C:\\PICK", file[261] = "", ext[261] = "", out[261];
  // The call returns only once the dialog has closed, so the keys have to be queued before it. The
  // typed lower-case name comes back as the file is spelled on the disk.
  EXPECT_TRUE(bDOS_SelectFile("APP", folder, "Textes\n*.txt\n", file, "Choisir", ext, 2 | 4, out));
  EXPECT_STREQ(out, "C:\\PICK\\REPORT.TXT");
  EXPECT_STREQ(file, "REPORT");
  // Escape cancels.
  win::inject::Key(win::VK_ESCAPE, 0, true);
  win::inject::Key(win::VK_ESCAPE, 0, false);
  EXPECT_FALSE(bDOS_SelectFile("APP", folder, "Textes\n*.txt\n", file, "Choisir", ext, 2 | 4, out));
  EXPECT_STREQ(out, "");
  win::MsgBoxOnScreen(false);
  // The cancelled call is in the journal too.
  EXPECT_EQ(fsel::Journal().size(), 2u);
}

// The window behind the selector: what the hook sends it.
std::vector<std::string> g_chosen;
win::LRESULT Owner(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
  // Copies the text while the message is being handled, so nothing relies on the pointer
  // afterwards.
  if (msg == fsel::kPathChosen) g_chosen.push_back(reinterpret_cast<const char*>(l));
  return win::DefWindowProc(h, msg, w, l);
}

TEST_F(DosPrim, SelectorHookPicksTheNamedFileAndTellsItsOwnerOfEachChoice) {
  ASSERT_TRUE(bDOS_CreateDir("C:\\PICK"));
  for (const char* name : {"C:\\PICK\\REPORT.TXT", "C:\\PICK\\ZED.TXT"}) {
    std::int16_t h = -1;
    ASSERT_TRUE(bDOS_CreateFile(name, 15, &h));
    bDOS_CloseFile(h);
  }
  win::WNDCLASS wc{};
  wc.lpfnWndProc = Owner;
  wc.lpszClassName = "SelOwner";
  win::RegisterClass(&wc);
  win::HWND owner = win::CreateWindow("SelOwner", "", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 300, 200, 0,
                                      0, 0, nullptr);
  // bDOS_SelectFile takes no window, so the owner is made the active one before the call.
  win::SetActiveWindow(owner);
  g_chosen.clear();
  win::MsgBoxOnScreen(true);
  // "REP" alone names no file that must exist: the hook finds "report.txt"
  // and writes it back, and Enter takes it (else the refusal's box is
  // answered and Escape cancels). The second time Tab and Down move the
  // list's selection to the next file, which the owner hears of.
  win::MsgBoxScript({win::IDOK});
  for (win::UINT vk : {win::VK_RETURN, win::VK_ESCAPE}) {
    win::inject::Key(vk, 0, true);
    win::inject::Key(vk, 0, false);
  }
  char folder[261] = "C:\\PICK", file[261] = "C:\\PICK\\REP", ext[261] = "", out[261];
  EXPECT_TRUE(bDOS_SelectFile("APP", folder, "Textes\n*.txt\n", file, "Choisir", ext, 2 | 4 | 8, out));
  EXPECT_STREQ(out, "C:\\PICK\\REPORT.TXT");
  EXPECT_TRUE(g_chosen.empty());
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);  // the Escape left over
  // The scripted OK wasn't needed if the hook did its work, and it mustn't answer a later box.
  win::MsgBoxClearScript();
  for (win::UINT vk : {win::VK_TAB, win::VK_DOWN, win::VK_RETURN}) {
    win::inject::Key(vk, 0, true);
    win::inject::Key(vk, 0, false);
  }
  // The first call wrote its answer into these buffers, so the input is set up again. This time
  // the file is a bare name without its folder.
  std::strcpy(folder, "C:\\PICK");
  std::strcpy(file, "REPORT");
  EXPECT_TRUE(bDOS_SelectFile("APP", folder, "Textes\n*.txt\n", file, "Choisir", ext, 2 | 4 | 8, out));
  EXPECT_STREQ(out, "C:\\PICK\\ZED.TXT");
  EXPECT_EQ(g_chosen, std::vector<std::string>{"c:\\pick\\zed.txt"});
  // Without flag 8 there is no hook: the owner hears nothing.
  g_chosen.clear();
  // The same keys as before, so the missing messages can be put down to the missing flag 8.
  for (win::UINT vk : {win::VK_TAB, win::VK_DOWN, win::VK_RETURN}) {
    win::inject::Key(vk, 0, true);
    win::inject::Key(vk, 0, false);
  }
  std::strcpy(file, "");
  EXPECT_TRUE(bDOS_SelectFile("APP", folder, "Textes\n*.txt\n", file, "Choisir", ext, 2 | 4, out));
  EXPECT_TRUE(g_chosen.empty());
  win::MsgBoxOnScreen(false);
  win::DestroyWindow(owner);
}

// --- the 32-bit service ---

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession("[Windows]\r\nVersion=3.95\r\n");  // Windows 95: the service is bound
    *dosbind::G() = dosbind::DosGlobals{};
  }
  void TearDown() override {
    // Ends as many uses as a test left open. The bound of 4 keeps a count that doesn't fall from
    // looping forever.
    for (int i = 0; i < 4 && (bDOS_Service32() || dosbind::G()->uses); ++i) vDOS_FinModule();
    vINS_FixeTableVersions(nullptr);
  }
};

TEST_F(Binding, Windows31CountsAUseWithoutLoadingAnything) {
  kvtest::FreshSession("[Windows]\r\nVersion=3.10\r\n");
  EXPECT_FALSE(bDOS_Windows95());
  EXPECT_TRUE(bDOS_InitModule(100));
  EXPECT_FALSE(bDOS_Service32());
  // A use is counted here because no service is bound. With the service bound, the next test
  // expects this counter to stay at 0.
  EXPECT_EQ(dosbind::G()->uses, 1);
  EXPECT_EQ(dosbind::G()->kernel, 0);
  vDOS_FinModule();
  EXPECT_EQ(dosbind::G()->uses, 0);
}

TEST_F(Binding, KVFIC416BesideTheProgramIsBoundAndServesEveryPrimitive) {
  ASSERT_TRUE(bDOS_Windows95());
  ASSERT_TRUE(bDOS_InitModule(100));
  ASSERT_TRUE(bDOS_Service32());
  EXPECT_EQ(dosbind::G()->uses, 0);
  // File numbers of the service start at 2.
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_CreateFile("C:\\Long file name.txt", 15, &h));
  EXPECT_GE(h, 2);
  EXPECT_TRUE(bDOS_WriteFile(h, "hello", 5));
  std::uint32_t pos = 0;
  // Two bytes back from the end of five is position 3, so the read of 8 below gets "lo". The
  // zeroed buffer supplies the terminator.
  EXPECT_TRUE(bDOS_SeekFile(h, -2, 2, &pos));
  EXPECT_EQ(pos, 3u);
  char buf[8] = {};
  std::uint32_t done = 0;
  EXPECT_TRUE(bDOS_ReadFile(h, buf, 8, &done));
  EXPECT_EQ(done, 2u);
  EXPECT_STREQ(buf, "lo");
  EXPECT_TRUE(bDOS_CloseFile(h));
  EXPECT_EQ(lDOS_FileSize("C:\\LONG FILE NAME.TXT"), 5);
  DOS_Recherche r{};
  ASSERT_TRUE(bDOS_FindFirst("C:\\*.txt", &r, 0));
  EXPECT_STREQ(r.szNomLong, "Long file name.txt");
  EXPECT_STRNE(r.szNomCourt, "Long file name.txt");
  // The search stopped at its first match, so it is closed by hand.
  vDOS_FindClose();
  EXPECT_FALSE(bDOS_OpenFile("C:\\MISSING", 13, &h));
  EXPECT_EQ(lDOS_GetLastError(), 2);
  EXPECT_EQ(cDOS_GetDrive(), 'C');
  vDOS_FinModule();
  EXPECT_FALSE(bDOS_Service32());
  EXPECT_EQ(dosbind::G()->lib32, 0u);
}

TEST_F(Binding, AMissingNameRefusesTheServiceAndKeepsToDos) {
  // A name table whose slot 6 names a library lacking one of the 42 names.
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 10 + 8 * sizeof(INS_LigneVersion));
  // One block holds the 10-byte table head and, right after it, eight zeroed rows. The table
  // points to them with a far pointer.
  auto* p = static_cast<std::uint8_t*>(win::GlobalLock(block));
  auto* table = reinterpret_cast<INS_TableVersions*>(p);
  auto* rows = reinterpret_cast<INS_LigneVersion*>(p + 10);
  table->lpLignes = win::FarFromPtr(rows);
  table->nMax = 7;
  std::strcpy(rows[6].szNom, "KVFICBAD.DLL");
  vINS_FixeTableVersions(table);
  // A library found but incomplete makes the call fail, yet a use is counted and the primitives go
  // on working through DOS, as the file created below shows. An absent library gives success
  // instead.
  EXPECT_FALSE(bDOS_InitModule(100));
  EXPECT_FALSE(bDOS_Service32());
  EXPECT_EQ(dosbind::G()->uses, 1);
  EXPECT_EQ(dosbind::G()->lib32, 0u);
  std::int16_t h = -1;
  ASSERT_TRUE(bDOS_CreateFile("C:\\X.TXT", 15, &h));
  EXPECT_TRUE(bDOS_CloseFile(h));
  // A library that is not there at all: DOS, without complaint.
  std::strcpy(rows[6].szNom, "KVNONE.DLL");
  EXPECT_TRUE(bDOS_InitModule(100));
  EXPECT_FALSE(bDOS_Service32());
  // The table is withdrawn before its block is freed, or the binding would keep a pointer into
  // freed memory.
  vINS_FixeTableVersions(nullptr);
  win::GlobalFree(block);
}

}  // namespace
