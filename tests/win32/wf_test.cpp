// The 32-bit file service: file numbers, sharing, times, searches, drives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/fsel.h"
#include "support.h"
#include "win/dos.h"
#include "win/session.h"
#include "win/task.h"
#include "win32/wf.h"

namespace {

// Host-side path of a file on drive C. The name takes forward slashes, as in "D/Longer name.txt",
// because it goes to the host's file system, while the service under test is given the "C:\..."
// form of the same file.
std::string C(const std::string& rel) { return win::session::Root() + "/drive_c/" + rel; }

// A file table of three entries is open around each of these tests. File numbers start at 2, so
// the valid ones are 2, 3 and 4.
class Wf : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive C is a folder and E is declared as a CD-ROM; the drive test needs both, and needs Q to
    // be absent.
    kvtest::FreshSession("[Drives]\r\nC=drive_c\r\nE=cd,cdrom\r\n");
    ASSERT_TRUE(bWF_InitModule(3));
  }
  void TearDown() override {
    // Whatever a test left open is closed before the module ends. Most numbers are already free by
    // then, so the answers are ignored.
    for (std::uint32_t n = 2; n < 5; ++n) bWF_CloseFile(n);
    WF_FinModule();
  }
};

// With three entries, a gets 2 and b another number; closing a lets c take 2 again, d fills the
// last entry, and the next open has to fail.
TEST_F(Wf, FileNumbersAreReusedAndTheTableFills) {
  kvtest::WriteFile(C("A.TXT"), "a");
  std::uint16_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(bWF_OpenFile("C:\\A.TXT", 13, &a));
  EXPECT_EQ(a, 2);
  ASSERT_TRUE(bWF_OpenFile("C:\\A.TXT", 13, &b));
  EXPECT_TRUE(bWF_CloseFile(a));
  // A number closed twice must be refused, or a late second close could end a file that has since
  // been given the same number.
  EXPECT_FALSE(bWF_CloseFile(a));
  ASSERT_TRUE(bWF_OpenFile("C:\\A.TXT", 13, &c));
  EXPECT_EQ(c, a);  // the number just freed
  ASSERT_TRUE(bWF_OpenFile("C:\\A.TXT", 13, &d));
  std::uint16_t e = 0;
  EXPECT_FALSE(bWF_OpenFile("C:\\A.TXT", 13, &e));
  // The failed open overwrites the 0 put there before the call, so the caller is not left with
  // something that looks like a usable number.
  EXPECT_EQ(e, 0xFFFF);
  // 1 lies below the first file number and 9 beyond the last; both answer -1, where the open file
  // b gives a handle of 0 or more.
  EXPECT_EQ(hWF_GetH32(1), -1);
  EXPECT_EQ(hWF_GetH32(9), -1);
  EXPECT_GE(hWF_GetH32(b), 0);
  // A number out of range fails as an invalid handle, never touching memory.
  char buf[4];
  EXPECT_FALSE(bWF_ReadFile(77, buf, 4, nullptr));
  EXPECT_EQ(lWF_GetLastError(), win::dos::ERROR_INVALID_HANDLE);
}

TEST_F(Wf, ModesShareAndASharingViolationIsNotFileNotFound) {
  kvtest::WriteFile(C("S.TXT"), "s");
  std::uint16_t x = 0, y = 0;
  ASSERT_TRUE(bWF_OpenFile("C:\\S.TXT", 3, &x));  // read and write, exclusive
  EXPECT_FALSE(bWF_OpenFile("C:\\S.TXT", 13, &y));
  EXPECT_EQ(lWF_GetLastError(), win::dos::ERROR_SHARING_VIOLATION);
  // A create empties the file, so the sharing check has to come before the cut. The content read
  // back once x is closed proves it.
  EXPECT_FALSE(bWF_CreateFile("C:\\S.TXT", 15, &y));  // nor is it truncated
  bWF_CloseFile(x);
  EXPECT_EQ(kvtest::ReadFile(C("S.TXT")), "s");
  EXPECT_FALSE(bWF_OpenFile("C:\\NONE.TXT", 13, &y));
  EXPECT_EQ(lWF_GetLastError(), 2);
  // 0x23 is the same access as the 3 above plus the sharing bit 0x20, and with it the second open
  // succeeds while x is still open.
  ASSERT_TRUE(bWF_OpenFile("C:\\S.TXT", 0x23, &x));  // 0x20 shares both
  ASSERT_TRUE(bWF_OpenFile("C:\\S.TXT", 13, &y));
  bWF_CloseFile(x);
  bWF_CloseFile(y);

  // A create cuts an existing file whatever access it asks for, and the file
  // is then open with that access.
  for (std::uint32_t mode : {0x0Du, 0x0Eu, 0x0Fu}) {
    // Bit 1 of the mode allows reading and bit 2 writing: 0x0D reads, 0x0E writes, 0x0F does both.
    // The expectations below are worked out from those two bits.
    SCOPED_TRACE(mode);
    kvtest::WriteFile(C("CUT.TXT"), "ancien contenu");
    ASSERT_TRUE(bWF_CreateFile("C:\\CUT.TXT", mode, &x));
    // Win32 itself leaves an "already exists" code after a successful create over an existing
    // file; the service must report 0 here.
    EXPECT_EQ(lWF_GetLastError(), 0);
    EXPECT_EQ(dwWF_FicSize(x), 0u);
    EXPECT_EQ(bWF_WriteFile(x, "n", 1), (mode & 2) != 0);
    // Starting from 9 shows that the count is really written. It becomes 0 for 0x0D, which reads
    // an empty file, and also for 0x0E, whose read is refused.
    std::uint32_t got = 9;
    char c;
    // The write left the position after its one byte; without going back to the start, mode 0x0F
    // would read nothing.
    ASSERT_TRUE(bWF_SeekFile(x, 0, 0, nullptr));
    EXPECT_EQ(bWF_ReadFile(x, &c, 1, &got), (mode & 1) != 0);
    EXPECT_EQ(got, mode == 0x0F ? 1u : 0u);
    EXPECT_TRUE(bWF_CloseFile(x));
    EXPECT_EQ(kvtest::ReadFile(C("CUT.TXT")), (mode & 2) ? "n" : "");
  }
}

TEST_F(Wf, ReadsWritesAndSeeks) {
  std::uint16_t n = 0;
  ASSERT_TRUE(bWF_CreateFile("C:\\Un fichier long.dat", 15, &n));
  std::string data(10000, 'd');
  ASSERT_TRUE(bWF_WriteFile(n, data.data(), 10000));
  EXPECT_EQ(dwWF_FicSize(n), 10000u);
  std::uint32_t pos = 0;
  // Origin 2 counts from the end: 10000 - 10 = 9990.
  ASSERT_TRUE(bWF_SeekFile(n, -10, 2, &pos));
  EXPECT_EQ(pos, 9990u);
  char buf[100];
  // Only 10 of the 100 bytes asked for remain. With no place to report the count, a short read
  // counts as a failure; with one, as below, it succeeds and reports 10.
  EXPECT_FALSE(bWF_ReadFile(n, buf, 100, nullptr));
  // The position is set again because the failed read may have moved it.
  ASSERT_TRUE(bWF_SeekFile(n, -10, 2, nullptr));
  std::uint32_t got = 0;
  EXPECT_TRUE(bWF_ReadFile(n, buf, 100, &got));
  EXPECT_EQ(got, 10u);
  // Origins are 0 for the start, 1 for the current position and 2 for the end; 3 is refused.
  EXPECT_FALSE(bWF_SeekFile(n, 0, 3, nullptr));
  // A position before the start is refused and the position stays.
  ASSERT_TRUE(bWF_SeekFile(n, 20, 0, nullptr));
  // From position 20 in a file of 10000 bytes, each of these lands exactly on -1: 0 - 1, 20 - 21
  // and 10000 - 10001.
  struct Avant {
    std::int32_t offset;
    std::uint32_t origin;
  } avant[] = {{-1, 0}, {-21, 1}, {-10001, 2}};
  for (const Avant& a : avant) {
    EXPECT_FALSE(bWF_SeekFile(n, a.offset, a.origin, &pos)) << a.offset;
    EXPECT_EQ(lWF_GetLastError(), 131);
  }
  // A move of zero from the current position just reads it: still 20 after the three refusals.
  // Going back 20 then reaches 0, the lowest position allowed.
  ASSERT_TRUE(bWF_SeekFile(n, 0, 1, &pos));
  EXPECT_EQ(pos, 20u);
  ASSERT_TRUE(bWF_SeekFile(n, -20, 1, &pos));
  EXPECT_EQ(pos, 0u);
  EXPECT_FALSE(bWF_SetSize(n, -1));
  EXPECT_EQ(lWF_GetLastError(), 131);
  EXPECT_EQ(dwWF_FicSize(n), 10000u);
  // Writing nothing in the middle leaves the file whole.
  ASSERT_TRUE(bWF_SeekFile(n, 100, 0, nullptr));
  // A DOS write of zero bytes cuts the file at the current position, which would leave 100 bytes
  // here; the service must not carry that over.
  EXPECT_TRUE(bWF_WriteFile(n, data.data(), 0));
  EXPECT_EQ(dwWF_FicSize(n), 10000u);
  // A length of zero does not excuse a bad file number: the number is still checked.
  EXPECT_FALSE(bWF_WriteFile(77, data.data(), 0));
  EXPECT_EQ(lWF_GetLastError(), win::dos::ERROR_INVALID_HANDLE);
  EXPECT_TRUE(bWF_SetSize(n, 42));
  EXPECT_TRUE(bWF_CloseFile(n));
  // The name is given in another case than at creation and must still be found, even where the
  // host's file system distinguishes case.
  EXPECT_EQ(dwWF_FileSize("C:\\UN FICHIER LONG.DAT"), 42u);
  EXPECT_TRUE(bWF_IsFileExist("C:\\un fichier long.dat"));
  // A folder has no size, and the answer is all ones, as for a failure.
  EXPECT_EQ(dwWF_FileSize("C:\\"), 0xFFFFFFFFu);
  ASSERT_TRUE(bWF_CopyFile("C:\\Un fichier long.dat", "C:\\COPY.DAT"));
  EXPECT_EQ(kvtest::ReadFile(C("COPY.DAT")).size(), 42u);
  EXPECT_TRUE(bWF_RenameFile("C:\\COPY.DAT", "C:\\MOVED.DAT"));
  EXPECT_TRUE(bWF_DeleteFile("C:\\MOVED.DAT"));
  EXPECT_FALSE(bWF_DeleteFile("C:\\MOVED.DAT"));
}

TEST_F(Wf, TimesKeepWhatIsAskedToBeKept) {
  std::uint16_t n = 0;
  ASSERT_TRUE(bWF_CreateFile("C:\\T.TXT", 15, &n));
  // The fields run year, month, day, then the time from the hour down: 5 April 2003, 6:07:08.
  kv::DOS_DateHeure dh{2003, 4, 5, 6, 7, 8};
  ASSERT_TRUE(bWF_SetTime(n, &dh));
  // 0xFFFF in the year keeps the file's date and changes just the time, so the file ends at 5
  // April 2003, 10:11:12.
  kv::DOS_DateHeure t{0xFFFF, 0, 0, 10, 11, 12};
  ASSERT_TRUE(bWF_SetTime(n, &t));
  // The unary plus hands the macro a plain integer instead of a reference to the record's field.
  EXPECT_EQ(+t.wAnnee, 2003);  // the record comes back with the file's date
  EXPECT_EQ(+t.wJour, 5);
  kv::DOS_DateHeure got{};
  ASSERT_TRUE(bWF_GetTime(n, &got));
  EXPECT_EQ(+got.wHeure, 10);
  EXPECT_EQ(+got.wMois, 4);
  // Keeping both date and time is a valid request that changes nothing; the reading by name after
  // the close confirms 2003 and hour 10.
  kv::DOS_DateHeure both{0xFFFF, 0, 0, 0xFFFF, 0, 0};
  EXPECT_TRUE(bWF_SetTime(n, &both));
  bWF_CloseFile(n);
  ASSERT_TRUE(bWF_FFGetTime("C:\\T.TXT", &got));
  EXPECT_EQ(+got.wAnnee, 2003);
  EXPECT_EQ(+got.wHeure, 10);
  EXPECT_FALSE(bWF_FFGetTime("C:\\NONE.TXT", &got));
}

TEST_F(Wf, SearchesFindFoldersOrFilesAndNeverDots) {
  ASSERT_TRUE(bWF_CreateDir("C:\\D"));
  ASSERT_TRUE(bWF_CreateDir("C:\\D\\Sous dossier"));
  kvtest::WriteFile(C("D/Longer name.txt"), "x");
  kv::DOS_Recherche r{};
  // Mask 0x10 asks for folders and 0 for files. The folder holds one of each, so a single result
  // per search shows that neither the other kind nor the "." and ".." entries come through.
  ASSERT_TRUE(bWF_FindFirst("C:\\D\\*.*", &r, 0x10));
  EXPECT_STREQ(r.szNomLong, "Sous dossier");
  EXPECT_TRUE(bWF_IsDirectory(&r));
  EXPECT_EQ(+r.wMasque, 0x10);
  EXPECT_FALSE(bWF_FindNext(&r));
  ASSERT_TRUE(bWF_FindFirst("C:\\D\\*.*", &r, 0));
  EXPECT_STREQ(r.szNomLong, "Longer name.txt");
  EXPECT_STRNE(r.szNomCourt, "");
  EXPECT_FALSE(bWF_FindNext(&r));
  WF_FindClose();
  // The record still holds the last result, yet it cannot continue the search: part of the
  // search's state lives in the service and went with the close.
  EXPECT_FALSE(bWF_FindNext(&r));  // no search open
  char dir[261];
  ASSERT_TRUE(bWF_SetCurDir("C:\\D"));
  ASSERT_TRUE(bWF_GetCurDir(0, dir, sizeof dir));
  EXPECT_STREQ(dir, "C:\\D");
  // "C:\D" needs five bytes with its final zero, so a buffer of three is refused.
  EXPECT_FALSE(bWF_GetCurDir('c', dir, 3));
  EXPECT_FALSE(bWF_CreateDir(std::string(300, 'x').c_str()));
  // A relative path counts with the current folder ("C:\\D" and "\\").
  const std::string parent(200, 'x');
  ASSERT_TRUE(bWF_CreateDir(parent.c_str()));
  // The full path is 4 + 1 + 200 + 1 + 55 = 261 characters, one too many. With 54 it is 260 and
  // the folder is made.
  EXPECT_FALSE(bWF_CreateDir((parent + "\\" + std::string(55, 'y')).c_str()));
  EXPECT_EQ(lWF_GetLastError(), 206);
  EXPECT_TRUE(bWF_CreateDir((parent + "\\" + std::string(54, 'y')).c_str()));
  EXPECT_TRUE(bWF_RemoveDir("C:\\D\\Sous dossier"));
}

TEST_F(Wf, LongAndShortNamesOfAPathAndBareDrives) {
  ASSERT_TRUE(bWF_CreateDir("C:\\Dossier au nom long"));
  ASSERT_TRUE(bWF_CreateDir("C:\\Autre"));
  kvtest::WriteFile(C("Dossier au nom long/Fichier au nom long.txt"), "x");
  kv::DOS_Recherche r{};
  // Two folders exist, so at least one result is left for the search. The name functions below
  // have to look up files without disturbing it, which the FindNext near the end verifies.
  ASSERT_TRUE(bWF_FindFirst("C:\\*.*", &r, 0x10));  // the service's search stays open
  char nom[261] = "?";
  struct Cas {
    const char* path;
    const char* nomLong;
  } cas[] = {
      {"C:\\DOSSIER AU NOM LONG\\fichier au nom long.txt", "Fichier au nom long.txt"},
      {"C:\\dossier au nom long", "Dossier au nom long"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.path);
    // The return value is the length without the final zero, and the name comes back in the
    // spelling it was created with, whatever case was asked.
    EXPECT_EQ(kv::wf::nWF_NomLong(c.path, nom, sizeof nom), std::strlen(c.nomLong));
    EXPECT_STREQ(nom, c.nomLong);
    std::uint32_t n = kv::wf::nWF_NomCourt(c.path, nom, sizeof nom);
    EXPECT_GT(n, 0u);
    // A short name has at most 8 characters, a dot and 3 more, hence 12.
    EXPECT_LE(n, 12u);
    EXPECT_EQ(std::strlen(nom), n);
    EXPECT_EQ(std::string(nom).find(' '), std::string::npos) << nom;
    // Too small a buffer is left as it is; the length says what it needs.
    char petit[5] = "abc";
    EXPECT_EQ(kv::wf::nWF_NomLong(c.path, petit, sizeof petit), std::strlen(c.nomLong));
    EXPECT_STREQ(petit, "abc");
  }
  // A path that does not exist answers 0 and empties the buffer, which held a short name until
  // now; a buffer that is too small is left untouched.
  EXPECT_EQ(kv::wf::nWF_NomLong("C:\\ABSENT.TXT", nom, sizeof nom), 0u);
  EXPECT_STREQ(nom, "");
  EXPECT_EQ(kv::wf::nWF_NomCourt("C:\\ABSENT\\X", nom, sizeof nom), 0u);
  EXPECT_TRUE(bWF_FindNext(&r));

  struct Disque {
    const char* texte;
    bool seul;
  } disques[] = {{"C:", true}, {"z:", true}, {"C:\\", false}, {"C", false}, {"1:", false}, {"", false}, {"CD:", false}};
  // The answer is true for exactly one letter and a colon: a trailing backslash, a missing colon,
  // a digit or a second letter makes it false.
  for (const Disque& d : disques) EXPECT_EQ(kv::wf::bWF_DisqueSeul(d.texte), d.seul) << d.texte;
  EXPECT_FALSE(kv::wf::bWF_DisqueSeul(nullptr));
}

TEST_F(Wf, DrivesAndTheSharingTest) {
  std::uint8_t flags[2] = {9, 9};
  // The drive types are those of the Win32 GetDriveType: 3 fixed, 5 CD-ROM, 1 no such drive.
  EXPECT_EQ(wWF_DriveType('c', flags), 3);
  EXPECT_EQ(flags[0], 4);
  EXPECT_EQ(wWF_DriveType('E', flags), 5);
  EXPECT_EQ(wWF_DriveType('Q', flags), 1);
  EXPECT_TRUE(bWF_IsDriveReady('e'));
  EXPECT_FALSE(bWF_IsDriveReady('Q'));
  EXPECT_EQ(cWF_GetDrive(), 'C');
  EXPECT_TRUE(bWF_SetDrive('E'));
  EXPECT_EQ(cWF_GetDrive(), 'E');
  EXPECT_FALSE(bWF_SetDrive('Q'));
  bWF_SetDrive('C');
  EXPECT_GT(lWF_DiskFree('C'), 0);
  // A drive that is not a letter gives -1, which cannot be mistaken for a full disk.
  EXPECT_EQ(lWF_DiskFree('1'), -1);
  EXPECT_EQ(nWF_IsShare("C:\\"), 1);
  EXPECT_TRUE(bWF_IsShare("C:\\"));
  EXPECT_EQ(bWF_ShareCompat(1), 0);
  EXPECT_EQ(bWF_ShareCompat(0), 1);
  // Both bytes start at 9, so the 0 expected in the second has to be written by the call.
  std::uint8_t attrib[2] = {9, 9};
  kvtest::WriteFile(C("RO.TXT"), "r");
  ASSERT_TRUE(bWF_SetAttrib("C:\\RO.TXT", 0x01));
  ASSERT_TRUE(bWF_GetAttrib("C:\\RO.TXT", attrib));
  EXPECT_EQ(attrib[0], 0x01);
  EXPECT_EQ(attrib[1], 0);
  ASSERT_TRUE(bWF_SetAttrib("C:\\RO.TXT", 0));
}

TEST_F(Wf, TheServicesSelectorTakesNoHook) {
  kv::fsel::ClearJournal();
  // The scripted answer stands in for a person's choice, and the journal keeps the flags the
  // selector was called with.
  kv::fsel::Script({{"C:\\A.TXT"}});
  char folder[261] = "C:\\", file[261] = "", ext[261] = "", out[261];
  EXPECT_TRUE(bWF_SelectFile("APP", folder, "Textes\n*.txt\n", file, "", ext, 2 | 8, out));
  EXPECT_STREQ(out, "C:\\A.TXT");
  EXPECT_FALSE(kv::fsel::Journal().back().flags & kv::fsel::OFN_ENABLEHOOK);
}

TEST(WfStart, StartsAndEndsAreCounted) {
  kvtest::FreshSession();
  ASSERT_TRUE(bWF_InitModule(100));
  // The count is now 2: the first end leaves the table usable, the second removes it.
  ASSERT_TRUE(bWF_InitModule(5));  // the table stays as the first start made it
  kvtest::WriteFile(C("A.TXT"), "a");
  std::uint16_t n = 0;
  WF_FinModule();
  ASSERT_TRUE(bWF_OpenFile("C:\\A.TXT", 13, &n));
  EXPECT_TRUE(bWF_CloseFile(n));
  WF_FinModule();
  EXPECT_FALSE(bWF_OpenFile("C:\\A.TXT", 13, &n));  // no table any more
  // If this end took the count to -1, the start below would bring it to 0 instead of 1.
  WF_FinModule();  // a third end does nothing
  ASSERT_TRUE(bWF_InitModule(1));
  ASSERT_TRUE(bWF_OpenFile("C:\\A.TXT", 13, &n));
  EXPECT_TRUE(bWF_CloseFile(n));
  WF_FinModule();
}

}  // namespace

namespace {

// The Win32 form of the file primitives is the service itself.
TEST(Dos32, ThePrimitivesAreTheService) {
  kvtest::FreshSession();  // a Windows 3.1 session: the Win32 form still sees Windows 95
  EXPECT_TRUE(kv::bDOS_Windows95());
  ASSERT_TRUE(kv::bDOS_InitModule(10));
  EXPECT_TRUE(kv::bDOS_Service32());
  std::int16_t h = -1;
  ASSERT_TRUE(kv::bDOS_CreateFile("C:\\Nom long.txt", 15, &h));
  EXPECT_EQ(h, 2);  // a file number of the service
  EXPECT_TRUE(kv::bDOS_WriteFile(h, "abc", 3));
  // Both interfaces give the same system handle for number 2, so they share one file table. The
  // casts bring the two results to one type before comparing.
  EXPECT_EQ(static_cast<std::uint32_t>(kv::hDOS_GetH32(h)), static_cast<std::uint32_t>(hWF_GetH32(2)));
  EXPECT_TRUE(kv::bDOS_CloseFile(h));
  kv::DOS_Recherche r{};
  // The record's size is part of the interface with its callers, so a change of layout stops the
  // build here.
  static_assert(sizeof r == 296);
  ASSERT_TRUE(kv::bDOS_FindFirst("C:\\*.txt", &r, 0));
  EXPECT_STREQ(r.szNomLong, "Nom long.txt");
  kv::vDOS_FindClose();
  EXPECT_FALSE(kv::bDOS_OpenFile("C:\\ABSENT", 13, &h));
  EXPECT_EQ(kv::lDOS_GetLastError(), 2);
  kv::vDOS_FinModule();
  // The file still exists, so the refusal comes from the ended service and not from the name.
  EXPECT_FALSE(kv::bDOS_OpenFile("C:\\Nom long.txt", 13, &h));  // the service has ended
}

}  // namespace

// The service library offers all its names; the Win32 runtime all but the
// free-space and open-file-size calls.
TEST(WfExports, TheRuntimeLeavesTwoNamesToTheServiceLibrary) {
  win::HINSTANCE fic = win::LoadLibrary("KVFIC416");
  win::HINSTANCE exe = win::LoadLibrary("KVEXE432");
  // LoadLibrary follows the 16-bit convention: values below 32 are error codes.
  ASSERT_GE(fic, 32);
  ASSERT_GE(exe, 32);
  for (const char* name : {"lWF_DiskFree", "dwWF_FicSize", "bWF_OpenFile", "dwWF_FileSize"})
    EXPECT_NE(win::GetProcAddress(fic, name), nullptr) << name;
  EXPECT_EQ(win::GetProcAddress(exe, "lWF_DiskFree"), nullptr);
  EXPECT_EQ(win::GetProcAddress(exe, "dwWF_FicSize"), nullptr);
  EXPECT_NE(win::GetProcAddress(exe, "bWF_OpenFile"), nullptr);
  EXPECT_NE(win::GetProcAddress(exe, "dwWF_FileSize"), nullptr);
  win::FreeLibrary(exe);
  win::FreeLibrary(fic);
}
