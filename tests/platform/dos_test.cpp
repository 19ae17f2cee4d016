// DOS file services over a temporary session: path resolution, handles,
// sharing and locks (in one process and between two), searches, names,
// attributes, folders and drives.
#include "win/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "win/session.h"
#include "win/task.h"

namespace {

using namespace win::dos;
using win::BYTE;
using win::DWORD;
using win::HFILE;
using win::WORD;

// Gives each test a session of its own in a temporary folder, with C: and D: as two folders in it.
// Tests prepare files on the Linux side and look at them through the DOS calls, or the other way
// round.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, as mkdtemp writes the final name over the X's.
    char tmpl[] = "/tmp/kvdos-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The unnamed stream is closed at the end of the statement, so the settings are on disk before
    // the session is opened.
    std::ofstream(root_ + "/session.ini") << "[Drives]\nC=drive_c\nD=drive_d\n";
    win::session::Open(root_.c_str());
    c_ = root_ + "/drive_c";
    d_ = root_ + "/drive_d";
  }
  void TearDown() override {
    // Runs through the whole handle range, because a failed assertion leaves a test with files
    // still open. Leftovers would take handles from the next test, and one test counts them all.
    // Errors for handles not open are ignored.
    for (HFILE h = 5; h <= 254; ++h) Close(h);
    std::filesystem::remove_all(root_);
  }

  // A Linux file under drive C: with the given content.
  void Put(const std::string& rel, const std::string& content = "") {
    // A stream creates no folders, and one that could not open would drop the content without a
    // word.
    std::filesystem::create_directories(std::filesystem::path(c_ + "/" + rel).parent_path());
    std::ofstream(c_ + "/" + rel, std::ios::binary) << content;
  }
  void Folder(const std::string& rel) { std::filesystem::create_directories(c_ + "/" + rel); }
  // A file that cannot be opened reads as "", just like an empty one.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the handle, so it uses EXPECT: gtest's ASSERT macros need a function returning void.
  // When the open fails the caller goes on with -1.
  static HFILE OpenOk(const char* path, WORD mode) {
    HFILE h = -1;
    EXPECT_EQ(Open(path, mode, &h), 0) << path << " mode " << mode;
    return h;
  }

  // Runs `child` in a forked process and returns its exit status.
  static int InChild(const std::function<int()>& child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string root_, c_, d_;
};

// --- paths ---

TEST_F(DosTest, ResolvesDrivesFoldersCaseAliasesAndDots) {
  Put("Data/readme.txt");
  Put("Data/LongFileName.txt");
  Put("Data/LongFileName2.txt");
  Put("Data/my file.doc");
  Put("Data/Sub/x.dat");
  Put("Data/caf\xC3\xA9.txt");  // UTF-8 on disk
  // Names without a drive or a leading backslash in the table below start from here.
  ASSERT_EQ(ChangeDir("C:\\DATA"), 0);

  struct Case {
    const char* dos;
    // A last part that does not exist is no error, since a file may be about to be created there:
    // "README." gives a path to a new README and does not fall back on readme.txt. A folder that
    // does not exist on the way, or a file used as one, is an error.
    WORD err;
    // Parts that exist are given in the case they have on disk, whatever case or alias was asked
    // for. ".." above the root stays at the root.
    const char* linux;  // under the session root
    // Upper case when the name fits 8.3; a longer one stays long, in its case on disk, even when
    // asked for by its alias.
    const char* full;
  } cases[] = {
      {"C:\\DATA\\README.TXT", 0, "drive_c/Data/readme.txt", "C:\\DATA\\README.TXT"},
      {"readme.txt", 0, "drive_c/Data/readme.txt", "C:\\DATA\\README.TXT"},
      {"README.", 0, "drive_c/Data/README", "C:\\DATA\\README"},  // no extension
      {"sub\\x.dat.", 0, "drive_c/Data/Sub/x.dat", "C:\\DATA\\SUB\\X.DAT"},
      {"sub\\X.DAT", 0, "drive_c/Data/Sub/x.dat", "C:\\DATA\\SUB\\X.DAT"},
      {"..\\data\\.\\Sub\\..\\README.TXT", 0, "drive_c/Data/readme.txt", "C:\\DATA\\README.TXT"},
      {"\\..\\..\\DATA\\README.TXT", 0, "drive_c/Data/readme.txt", "C:\\DATA\\README.TXT"},
      {"c:/data//longfilename.txt", 0, "drive_c/Data/LongFileName.txt", "C:\\DATA\\LongFileName.txt"},
      {"LONGFI~1.TXT", 0, "drive_c/Data/LongFileName.txt", "C:\\DATA\\LongFileName.txt"},
      {"longfi~2.txt", 0, "drive_c/Data/LongFileName2.txt", "C:\\DATA\\LongFileName2.txt"},
      {"MYFILE~1.DOC", 0, "drive_c/Data/my file.doc", "C:\\DATA\\my file.doc"},
      {"CAF\xC9.TXT", 0, "drive_c/Data/caf\xC3\xA9.txt", "C:\\DATA\\CAF\xC9.TXT"},
      {"new File.txt", 0, "drive_c/Data/new File.txt", "C:\\DATA\\new File.txt"},
      {"D:new.txt", 0, "drive_d/new.txt", "D:\\NEW.TXT"},  // a new name keeps its case
      {"C:", 0, "drive_c/Data", "C:\\DATA"},
      {"C:\\", 0, "drive_c", "C:\\"},
      {"C:\\NOPE\\X.TXT", ERROR_PATH_NOT_FOUND, "", ""},
      {"README.TXT\\X", ERROR_PATH_NOT_FOUND, "", ""},
      {"Q:\\X", ERROR_PATH_NOT_FOUND, "", ""},
      {"", ERROR_PATH_NOT_FOUND, "", ""},
  };
  for (const Case& k : cases) {
    std::string linux, full;
    EXPECT_EQ(LinuxPath(k.dos, &linux), k.err) << k.dos;
    // Looked at before FullPath runs, which could set it as well.
    EXPECT_EQ(win::CurrentTaskDos().lastError, k.err) << k.dos;
    EXPECT_EQ(FullPath(k.dos, &full), k.err) << k.dos;
    if (k.err) continue;
    EXPECT_EQ(linux, root_ + "/" + k.linux) << k.dos;
    EXPECT_EQ(full, k.full) << k.dos;
  }
}

// Aliases depend on everything else in the folder, so all the files are put in place before the
// first one is asked for.
TEST_F(DosTest, ShortNamesAreDeterministicAndUnique) {
  for (const char* n : {"readme.txt", "LONGFI~1.TXT", "LongFileName.txt", "LongFileName2.txt", ".bashrc",
                        "archive.tar.gz", "a+b=c.text", "x.y.z", "\xE6\x97\xA5\xE6\x9C\xAC.txt"})
    Put(std::string("S/") + n);
  // Eleven files with one stem carry the numbering into two digits. In sorted order "10" comes
  // before "2", which makes number 8 the tenth: its stem is cut to five letters, REPOR~10, to stay
  // within eight.
  for (int i = 0; i <= 10; ++i) Put("S/Report Number " + std::to_string(i) + ".txt");
  std::string s = c_ + "/S";
  struct {
    const char* entry;
    // The stem loses its spaces and inner dots and is cut to make room for the number; the last
    // dot starts the extension, cut to three letters. Characters DOS does not allow become "_", as
    // do those with no ANSI form. A name not yet on disk gets the alias it would have.
    const char* alias;
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"LONGFI~1.TXT", "LONGFI~1.TXT"},      // a real 8.3 name keeps its own
      {"LongFileName.txt", "LONGFI~2.TXT"},  // and is skipped by the aliases
      {"LongFileName2.txt", "LONGFI~3.TXT"},
      {".bashrc", "BASHRC~1"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"a+b=c.text", "A_B_C~1.TEX"},
      {"x.y.z", "XY~1.Z"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},  // no ANSI form
      {"Report Number 0.txt", "REPORT~1.TXT"},
      {"Report Number 8.txt", "REPOR~10.TXT"},  // sorted: 0, 1, 10, 2, ..., 8, 9
      {"Not There Yet.txt", "NOTTHE~1.TXT"},
      {"..", ".."},
  };
  for (auto& k : cases) EXPECT_EQ(ShortName(s, k.entry), k.alias) << k.entry;

  std::vector<std::string> all;
  for (auto& e : std::filesystem::directory_iterator(s)) all.push_back(ShortName(s, e.path().filename()));
  // Sorting brings equal aliases together, where adjacent_find sees them.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "aliases must be unique";

  // Each alias names its file back.
  std::string linux;
  // Goes from alias to file, so the numbering has to be worked out the same way in both
  // directions.
  ASSERT_EQ(LinuxPath("C:\\S\\REPOR~10.TXT", &linux), 0);
  EXPECT_EQ(linux, s + "/Report Number 8.txt");
  ASSERT_EQ(LinuxPath("C:\\S\\__~1.TXT", &linux), 0);
  EXPECT_EQ(linux, s + "/\xE6\x97\xA5\xE6\x9C\xAC.txt");
}

TEST_F(DosTest, DosPathOfGivesShortFormOnTheHoldingDrive) {
  Put("Data/LongFileName.txt");
  std::string dos;
  ASSERT_EQ(DosPathOf(c_ + "/Data/LongFileName.txt", &dos), 0);
  EXPECT_EQ(dos, "C:\\DATA\\LONGFI~1.TXT");
  ASSERT_EQ(DosPathOf(c_, &dos), 0);
  EXPECT_EQ(dos, "C:\\");
  // A folder under neither configured drive. It still gets a drive letter, and it becomes that
  // drive's root, so the file shows directly below it.
  std::filesystem::create_directories(root_ + "/outside");
  std::ofstream(root_ + "/outside/a.txt") << "x";
  ASSERT_EQ(DosPathOf(root_ + "/outside/a.txt", &dos), 0);
  // The letter itself is left open; just what follows it is compared.
  ASSERT_EQ(dos.substr(1), ":\\A.TXT");
  std::string linux;
  ASSERT_EQ(LinuxPath(dos.c_str(), &linux), 0);
  EXPECT_EQ(linux, root_ + "/outside/a.txt");
}

// --- files ---

TEST_F(DosTest, ReadWriteSeekAndSetSize) {
  HFILE h = -1;
  ASSERT_EQ(Create("C:\\MixedCase.Dat", ATTR_NORMAL, &h), 0);
  // DOS gives a program handles 0 to 4 already open, so the first one for a file is 5.
  EXPECT_GE(h, 5);
  EXPECT_LE(h, 254);
  EXPECT_TRUE(std::filesystem::exists(c_ + "/MixedCase.Dat"));
  DWORD done = 0, pos = 0;
  ASSERT_EQ(Write(h, "0123456789", 10, &done), 0);
  EXPECT_EQ(done, 10u);
  char buf[16] = {};
  ASSERT_EQ(Seek(h, 2, SEEK_FROM_START, &pos), 0);
  ASSERT_EQ(Read(h, buf, 4, &done), 0);
  EXPECT_EQ(std::string(buf, done), "2345");
  // Three back from the end of ten bytes is 7, and the read of ten below gets the three that are
  // left. Coming to the end is no error: the call succeeds and the count tells, down to 0.
  ASSERT_EQ(Seek(h, -3, SEEK_FROM_END, &pos), 0);
  EXPECT_EQ(pos, 7u);
  ASSERT_EQ(Read(h, buf, 10, &done), 0);  // short at the end
  EXPECT_EQ(std::string(buf, done), "789");
  ASSERT_EQ(Seek(h, 0, SEEK_FROM_CURRENT, &pos), 0);
  EXPECT_EQ(pos, 10u);
  ASSERT_EQ(Read(h, buf, 10, &done), 0);
  EXPECT_EQ(done, 0u);

  // A write of no bytes sets the file's size to the position: at 4 it cuts the ten bytes down, at
  // 100 it fills up with zeros.
  ASSERT_EQ(Seek(h, 4, SEEK_FROM_START, &pos), 0);
  ASSERT_EQ(Write(h, nullptr, 0, &done), 0);  // truncates at the position
  EXPECT_EQ(std::filesystem::file_size(c_ + "/MixedCase.Dat"), 4u);
  ASSERT_EQ(Seek(h, 100, SEEK_FROM_START, &pos), 0);
  ASSERT_EQ(Write(h, nullptr, 0, &done), 0);  // extends
  EXPECT_EQ(std::filesystem::file_size(c_ + "/MixedCase.Dat"), 100u);
  // The length is given because the literal would otherwise end at its first zero byte.
  EXPECT_EQ(Slurp(c_ + "/MixedCase.Dat").substr(0, 6), std::string("0123\0\0", 6));

  EXPECT_EQ(Seek(h, 0, 3, &pos), ERROR_INVALID_FUNCTION);
  // One before the start is accepted and wraps to the highest 32-bit position instead of failing.
  ASSERT_EQ(Seek(h, -1, SEEK_FROM_START, &pos), 0);  // 32-bit wrap, as DOS
  EXPECT_EQ(pos, 0xFFFFFFFFu);
  EXPECT_EQ(Commit(h), 0);
  EXPECT_GE(LinuxFd(h), 0);
  EXPECT_EQ(Close(h), 0);
  // A closed handle is refused by each call that takes it, and LinuxFd answers -1.
  EXPECT_EQ(Close(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Read(h, buf, 1, &done), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LinuxFd(h), -1);
  EXPECT_EQ(win::CurrentTaskDos().lastError, ERROR_INVALID_HANDLE);

  // Create truncates; opening by another case finds the same file.
  ASSERT_EQ(Create("c:\\mixedcase.dat", ATTR_NORMAL, &h), 0);
  // The folder listing has just the one file: the lower-case name emptied MixedCase.Dat and made
  // no second file beside it.
  EXPECT_EQ(std::filesystem::file_size(c_ + "/MixedCase.Dat"), 0u);
  EXPECT_EQ(Close(h), 0);
}

TEST_F(DosTest, OpenAndCreateErrors) {
  Put("f.txt", "abc");
  Folder("Dir");
  // Shared by the calls in the table and checked after each one: a failed call must leave it as it
  // was.
  HFILE h = -1;
  struct {
    // Taken as a function, so that the call is made inside the loop and lastError is read straight
    // after it. The modes refused are access 3, one past read/write, and 0x50, which puts 5 in the
    // sharing bits, one past deny none.
    std::function<WORD()> call;
    WORD err;
    const char* what;
  } cases[] = {
      {[&] { return CreateNew("C:\\F.TXT", 0, &h); }, ERROR_FILE_EXISTS, "CreateNew of an existing file"},
      {[&] { return Create("C:\\NOPE\\F.TXT", 0, &h); }, ERROR_PATH_NOT_FOUND, "Create in a missing folder"},
      {[&] { return Create("C:\\DIR", 0, &h); }, ERROR_ACCESS_DENIED, "Create over a folder"},
      {[&] { return Create("C:\\A*B.TXT", 0, &h); }, ERROR_PATH_NOT_FOUND, "Create with a wildcard"},
      {[&] { return Open("C:\\MISSING.TXT", 0, &h); }, ERROR_FILE_NOT_FOUND, "Open of a missing file"},
      {[&] { return Open("C:\\NOPE\\F.TXT", 0, &h); }, ERROR_PATH_NOT_FOUND, "Open in a missing folder"},
      {[&] { return Open("C:\\DIR", 0, &h); }, ERROR_ACCESS_DENIED, "Open of a folder"},
      {[&] { return Open("C:\\F.TXT", 3, &h); }, ERROR_INVALID_ACCESS, "access 3"},
      {[&] { return Open("C:\\F.TXT", 0x50, &h); }, ERROR_INVALID_ACCESS, "sharing 5"},
  };
  for (auto& k : cases) {
    EXPECT_EQ(k.call(), k.err) << k.what;
    EXPECT_EQ(h, -1) << k.what;
    EXPECT_EQ(win::CurrentTaskDos().lastError, k.err) << k.what;
  }

  DWORD done = 0;
  char buf[4];
  // Both opens deny nothing, so they can stand side by side, and the refusal comes from the access
  // each was opened with.
  HFILE r = OpenOk("C:\\F.TXT", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE);
  EXPECT_EQ(Write(r, "x", 1, &done), ERROR_ACCESS_DENIED);
  HFILE w = OpenOk("C:\\F.TXT", OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE);
  EXPECT_EQ(Read(w, buf, 1, &done), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Slurp(c_ + "/f.txt"), "abc");

  // A handle of a read-only file created so still writes; a new open for
  // writing is refused.
  ASSERT_EQ(CreateNew("C:\\RO.TXT", ATTR_READONLY, &h), 0);
  // The attribute counts when a file is opened, and this handle was opened as the file was made.
  EXPECT_EQ(Write(h, "data", 4, &done), 0);
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Open("C:\\RO.TXT", OPEN_ACCESS_READWRITE, &h), ERROR_ACCESS_DENIED);
  // Refused before anything is emptied, as the content read below shows.
  EXPECT_EQ(Create("C:\\RO.TXT", 0, &h), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Slurp(c_ + "/RO.TXT"), "data");
}

TEST_F(DosTest, DuplicateSharesPositionAndHandlesRunOut) {
  Put("f.txt", "abcdef");
  HFILE h = OpenOk("C:\\F.TXT", OPEN_ACCESS_READONLY);
  HFILE d = -1;
  // Both handles stand for one open with one position: h reads "ab", d goes on with "cd", and
  // after h is closed d still reads "ef".
  ASSERT_EQ(Duplicate(h, &d), 0);
  EXPECT_NE(d, h);
  char buf[4] = {};
  DWORD done = 0;
  ASSERT_EQ(Read(h, buf, 2, &done), 0);
  ASSERT_EQ(Read(d, buf, 2, &done), 0);
  EXPECT_EQ(std::string(buf, 2), "cd");
  EXPECT_EQ(Close(h), 0);
  ASSERT_EQ(Read(d, buf, 2, &done), 0);  // the open lives on through the copy
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(Close(d), 0);

  std::vector<HFILE> all;
  HFILE x = -1;
  while (Open("C:\\F.TXT", OPEN_ACCESS_READONLY, &x) == 0) all.push_back(x);
  // Handles 5 to 254 make 250. The opens can pile up because compatibility mode lets others in the
  // same mode in.
  EXPECT_EQ(all.size(), 250u);
  EXPECT_EQ(win::CurrentTaskDos().lastError, ERROR_TOO_MANY_OPEN_FILES);
  // A duplicate needs a free handle of its own, so it runs out along with Open.
  EXPECT_EQ(Duplicate(all[0], &x), ERROR_TOO_MANY_OPEN_FILES);
  for (HFILE a : all) Close(a);
}

TEST_F(DosTest, PackedDatesAndFileTimes) {
  // Year since 1980 in the top seven bits, month in four, day in five: the first date is 0 + (1 <<
  // 5) + 1 = 0x21.
  static_assert(PackDate(1980, 1, 1) == 0x0021);
  static_assert(PackDate(2107, 12, 31) == 0xFF9F);
  // Seconds are kept in units of two, so 58 is stored as 29: (23 << 11) + (59 << 5) + 29 = 0xBF7D.
  // An odd second cannot come back exactly.
  static_assert(PackTime(23, 59, 58) == 0xBF7D);
  HFILE h = -1;
  ASSERT_EQ(Create("C:\\T.DAT", 0, &h), 0);
  ASSERT_EQ(SetFileTime(h, PackDate(2020, 6, 15), PackTime(13, 45, 30)), 0);
  WORD date = 0, time = 0;
  ASSERT_EQ(GetFileTime(h, &date, &time), 0);
  EXPECT_EQ(date, PackDate(2020, 6, 15));
  EXPECT_EQ(time, PackTime(13, 45, 30));
  struct tm tm {};
  // tm counts years from 1900 and months from 0, so this is June 2020. An isdst of -1 lets mktime
  // work out summer time for that day.
  tm.tm_year = 120;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  struct stat st {};
  ASSERT_EQ(stat((c_ + "/T.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, mktime(&tm)) << "local time";

  // Times DOS cannot hold are clamped.
  struct timespec old[2] = {{0, UTIME_OMIT}, {86400 * 365, 0}};  // 1971
  // Set on the Linux descriptor, as the packed form has no way to say 1971. UTIME_OMIT leaves the
  // access time alone.
  ASSERT_EQ(futimens(LinuxFd(h), old), 0);
  ASSERT_EQ(GetFileTime(h, &date, &time), 0);
  EXPECT_EQ(date, PackDate(1980, 1, 1));
  EXPECT_EQ(time, 0);
  EXPECT_EQ(Close(h), 0);
}

// --- sharing ---

// DOS sharing modes in the order of the table: compatibility, deny all,
// deny write, deny read, deny none; each with read, write, read/write.
WORD ModeOf(int i) {
  static const WORD shares[] = {OPEN_SHARE_COMPATIBILITY, OPEN_SHARE_DENYREADWRITE, OPEN_SHARE_DENYWRITE,
                                OPEN_SHARE_DENYREAD, OPEN_SHARE_DENYNONE};
  return static_cast<WORD>(shares[i / 3] | (i % 3));
}

// First open down, second across (Y: both open; N: sharing violation).
const char* const kShareTable[15] = {
    // C   DA  DW  DR  DN
    "YYY" "NNN" "NNN" "NNN" "NNN",  // C r
    "YYY" "NNN" "NNN" "NNN" "NNN",  // C w
    "YYY" "NNN" "NNN" "NNN" "NNN",  // C rw
    "NNN" "NNN" "NNN" "NNN" "NNN",  // DA r
    "NNN" "NNN" "NNN" "NNN" "NNN",  // DA w
    "NNN" "NNN" "NNN" "NNN" "NNN",  // DA rw
    "NNN" "NNN" "YNN" "NNN" "YNN",  // DW r
    "NNN" "NNN" "NNN" "YNN" "YNN",  // DW w
    "NNN" "NNN" "NNN" "NNN" "YNN",  // DW rw
    "NNN" "NNN" "NYN" "NNN" "NYN",  // DR r
    "NNN" "NNN" "NNN" "NYN" "NYN",  // DR w
    "NNN" "NNN" "NNN" "NNN" "NYN",  // DR rw
    "NNN" "NNN" "YYY" "NNN" "YYY",  // DN r
    "NNN" "NNN" "NNN" "YYY" "YYY",  // DN w
    "NNN" "NNN" "NNN" "NNN" "YYY",  // DN rw
};

// Tries all 225 pairs. Take 6, deny write with read, against itself: neither writes, so both open.
// Against 7, which writes, the first open's denial refuses the second.
TEST_F(DosTest, SharingModesBetweenTwoOpensOfOneProcess) {
  Put("s.dat", "x");
  for (int a = 0; a < 15; ++a) {
    for (int b = 0; b < 15; ++b) {
      HFILE first = OpenOk("C:\\S.DAT", ModeOf(a));
      HFILE second = -1;
      WORD want = kShareTable[a][b] == 'Y' ? 0 : ERROR_SHARING_VIOLATION;
      // Another letter case on purpose: sharing goes by the file and not by the name it was asked
      // for.
      EXPECT_EQ(Open("c:\\s.dat", ModeOf(b), &second), want) << "first " << a << " second " << b;
      Close(first);
      // Still -1 when the open was refused; the result of closing it does not matter.
      Close(second);
    }
  }
}

TEST_F(DosTest, SharingModesBetweenTwoProcesses) {
  Put("s.dat", "x");
  for (int a = 0; a < 15; ++a) {
    // Stays open for the whole row, while each child opens once and ends without closing. A
    // sharing mode that outlived its process would spoil the next column.
    HFILE first = OpenOk("C:\\S.DAT", ModeOf(a));
    for (int b = 0; b < 15; ++b) {
      // The DOS error itself is the exit status; a sharing violation is 32 and fits.
      int got = InChild([b] {
        HFILE h = -1;
        return static_cast<int>(Open("C:\\S.DAT", ModeOf(b), &h));
      });
      int want = kShareTable[a][b] == 'Y' ? 0 : ERROR_SHARING_VIOLATION;
      EXPECT_EQ(got, want) << "first " << a << " second " << b;
    }
    Close(first);
  }
}

TEST_F(DosTest, SharingSpecialCases) {
  Put("s.dat", "keep");
  // Create checks sharing before it truncates.
  HFILE dn = OpenOk("C:\\S.DAT", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE);
  HFILE h = -1;
  EXPECT_EQ(Create("C:\\S.DAT", 0, &h), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Slurp(c_ + "/s.dat"), "keep");
  // An open file cannot be deleted or renamed.
  EXPECT_EQ(Delete("C:\\S.DAT"), ERROR_SHARING_VIOLATION);
  // The same rename passes once the handle is closed, so it was the open file that stopped it.
  EXPECT_EQ(Rename("C:\\S.DAT", "C:\\T.DAT"), ERROR_SHARING_VIOLATION);
  Close(dn);
  EXPECT_EQ(Rename("C:\\S.DAT", "C:\\T.DAT"), 0);

  // Reading a read-only file in compatibility mode is deny write.
  ASSERT_EQ(SetAttributes("C:\\T.DAT", ATTR_READONLY), 0);
  // By the table, a compatibility open keeps out a deny none reader. On a read-only file that
  // reader gets in, and deny read is refused because the file is being read.
  HFILE compat = OpenOk("C:\\T.DAT", OPEN_ACCESS_READONLY | OPEN_SHARE_COMPATIBILITY);
  HFILE reader = OpenOk("C:\\T.DAT", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE);
  EXPECT_EQ(Open("C:\\T.DAT", OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREAD, &h), ERROR_SHARING_VIOLATION);
  Close(compat);
  Close(reader);
}

// Both processes open and close as fast as they can, to catch a moment between checking the
// sharing and claiming the file in which both would get in.
TEST_F(DosTest, TwoProcessesNeverHoldOneFileDenyAllTogether) {
  Put("race.dat", "x");
  struct Shared {
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> opens{0};
  };
  // Shared and made before the fork, so both processes count in the same memory; ordinary
  // variables would be copied.
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* shared = new (mem) Shared;
  auto work = [shared] {
    char c;
    DWORD done = 0;
    for (int i = 0; i < 3000; ++i) {
      HFILE h = -1;
      // Being refused is the expected outcome while the other process has the file, so such a
      // round just goes by.
      if (Open("C:\\RACE.DAT", OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, &h) != 0) continue;
      // fetch_add returns the count before adding, so anything but 0 means the other process held
      // the file too.
      if (shared->holders.fetch_add(1) != 0) shared->overlaps.fetch_add(1);
      shared->opens.fetch_add(1);
      Read(h, &c, 1, &done);
      // Counted out before the close. After it, the other process could open the file and find
      // this one still counted, an overlap that did not happen.
      shared->holders.fetch_sub(1);
      Close(h);
    }
    return 0;
  };
  pid_t pid = fork();
  if (pid == 0) _exit(work());
  work();
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(shared->overlaps.load(), 0);
  // Without a single successful open, having no overlaps would prove nothing.
  EXPECT_GT(shared->opens.load(), 0);
  munmap(mem, sizeof(Shared));
}

// --- byte-range locks ---

TEST_F(DosTest, LocksBetweenHandlesOfOneProcess) {
  Put("l.dat", std::string(100, 'x'));
  // Deny none lets the handles stand side by side, so every refusal below comes from a lock.
  const WORD rw = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
  HFILE h1 = OpenOk("C:\\L.DAT", rw);
  HFILE h2 = OpenOk("C:\\L.DAT", rw);
  char buf[16];
  DWORD done = 0, pos = 0;
  // Sets the position first, so a case does not depend on where the one before it stopped. The
  // count is left in done for the caller.
  auto readAt = [&](HFILE h, DWORD at, DWORD n) {
    Seek(h, static_cast<win::LONG>(at), SEEK_FROM_START, &pos);
    return Read(h, buf, n, &done);
  };
  auto writeAt = [&](HFILE h, DWORD at, DWORD n) {
    Seek(h, static_cast<win::LONG>(at), SEEK_FROM_START, &pos);
    return Write(h, "yyyyyyyyyyyyyyyy", n, &done);
  };

  // Covers bytes 10 to 19. A range from 15 overlaps it; one from 20 merely touches it and is
  // allowed.
  ASSERT_EQ(Lock(h1, 10, 10), 0);
  EXPECT_EQ(Lock(h2, 15, 10), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(Lock(h2, 20, 5), 0);  // adjacent
  // Bytes 5 to 14 run into the lock at 10. The whole read is refused, and the five free bytes are
  // not handed over either.
  EXPECT_EQ(readAt(h2, 5, 10), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(readAt(h2, 0, 10), 0);
  EXPECT_EQ(writeAt(h2, 12, 2), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(readAt(h1, 10, 10), 0);  // its own lock
  EXPECT_EQ(writeAt(h1, 10, 10), 0);
  // A lock does not nest, even through the handle that holds it.
  EXPECT_EQ(Lock(h1, 12, 2), ERROR_LOCK_VIOLATION);  // overlaps its own
  // Unlock takes exactly a range that was locked, through the handle that locked it. Part of one
  // is refused.
  EXPECT_EQ(Unlock(h1, 10, 5), ERROR_LOCK_VIOLATION);  // not a locked range
  EXPECT_EQ(Unlock(h2, 10, 10), ERROR_LOCK_VIOLATION);  // another's
  EXPECT_EQ(Unlock(h1, 10, 10), 0);
  EXPECT_EQ(readAt(h2, 5, 10), 0);
  // Start and length together go past 32 bits, so the end has to be worked out in a wider type or
  // it would wrap round to low offsets.
  EXPECT_EQ(Lock(h1, 0xFFFFFFF0u, 0xFFFFFFFFu), 0);  // beyond 4 GB: still below the sharing bytes
  Close(OpenOk("C:\\L.DAT", rw));

  // Closing one handle keeps the locks of the others.
  ASSERT_EQ(Lock(h1, 50, 10), 0);
  // Plain fcntl locks belong to the process, and closing any descriptor of the file drops them
  // all. DOS locks must outlast the close of this unrelated handle.
  HFILE h4 = OpenOk("C:\\L.DAT", rw);
  HFILE dup = -1;
  // A copy belongs to the same open as h1, so closing it leaves the lock in place; the lock goes
  // when h1, the last handle, is closed.
  ASSERT_EQ(Duplicate(h1, &dup), 0);
  EXPECT_EQ(Close(h4), 0);
  EXPECT_EQ(Close(dup), 0);
  EXPECT_EQ(Lock(h2, 55, 1), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(readAt(h2, 55, 1), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(Close(h1), 0);  // the last handle of that open
  EXPECT_EQ(Lock(h2, 55, 1), 0);
  Close(h2);
}

TEST_F(DosTest, LocksBetweenTwoProcesses) {
  Put("l.dat", std::string(100, 'x'));
  // A const integer set from constants, which is why the lambda below can use it without capturing
  // it.
  const WORD rw = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
  HFILE h = OpenOk("C:\\L.DAT", rw);
  ASSERT_EQ(Lock(h, 10, 10), 0);
  // Bit i of the status: check i failed.
  int status = InChild([] {
    HFILE c = -1;
    // A value apart from the check bits 1 to 16, so a failed open is not taken for a failed check.
    if (Open("C:\\L.DAT", rw, &c)) return 0x80;
    char buf[8];
    DWORD done = 0, pos = 0;
    int bad = 0;
    if (Lock(c, 15, 2) != ERROR_LOCK_VIOLATION) bad |= 1;
    Seek(c, 12, SEEK_FROM_START, &pos);
    if (Read(c, buf, 2, &done) != ERROR_LOCK_VIOLATION) bad |= 2;
    if (Write(c, "zz", 2, &done) != ERROR_LOCK_VIOLATION) bad |= 4;
    Seek(c, 30, SEEK_FROM_START, &pos);
    if (Read(c, buf, 2, &done) != 0) bad |= 8;
    // Not unlocked on purpose: the parent takes the same range once the child has ended.
    if (Lock(c, 40, 10) != 0) bad |= 16;
    return bad;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Lock(h, 40, 10), 0) << "the child's locks end with it";

  // A lock held by a living process.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  if (pid == 0) {
    HFILE c = -1;
    // Both the open and the lock have to succeed for 'y'. The child then blocks on its read, and
    // holds the lock until the parent writes.
    char b = Open("C:\\L.DAT", rw, &c) == 0 && Lock(c, 60, 10) == 0 ? 'y' : 'n';
    (void)!write(toParent[1], &b, 1);
    (void)!read(toChild[0], &b, 1);
    _exit(0);
  }
  char b = 0;
  // Returns once the child has answered, so the checks below run while its lock stands.
  ASSERT_EQ(read(toParent[0], &b, 1), 1);
  EXPECT_EQ(b, 'y');
  EXPECT_EQ(Lock(h, 65, 1), ERROR_LOCK_VIOLATION);
  DWORD pos = 0, done = 0;
  char buf[4];
  // Byte 69 is the last one locked, so a read of two bytes from here touches the lock by a single
  // byte.
  Seek(h, 69, SEEK_FROM_START, &pos);
  EXPECT_EQ(Read(h, buf, 2, &done), ERROR_LOCK_VIOLATION);
  ASSERT_EQ(write(toChild[1], &b, 1), 1);
  waitpid(pid, nullptr, 0);
  // The range that was refused is free as soon as the child has ended.
  EXPECT_EQ(Read(h, buf, 2, &done), 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  Close(h);
}

// --- searches ---

class DosFindTest : public DosTest {
 protected:
  void SetUp() override {
    // Goes first, as the files below need the session and its drive C:.
    DosTest::SetUp();
    for (const char* n : {"A.TXT", "B.TXT", "AB.DAT", "NOEXT", "LongName.text", "H.TXT", "S.SYS", "R.TXT"})
      Put(std::string("Find/") + n, "abc");
    Folder("Find/SUBDIR");
    ASSERT_EQ(SetAttributes("C:\\FIND\\H.TXT", ATTR_HIDDEN), 0);
    ASSERT_EQ(SetAttributes("C:\\FIND\\S.SYS", ATTR_SYSTEM | ATTR_ARCHIVE), 0);
    ASSERT_EQ(SetAttributes("C:\\FIND\\R.TXT", ATTR_READONLY | ATTR_ARCHIVE), 0);
  }
  // Joins the names in the order found, with a space after each, so a table row checks order and
  // content at once. Any error ends the loop, so a search that fails outright gives "".
  static std::string All(const char* pattern, WORD mask) {
    FindBuffer fb;
    std::string names;
    for (WORD err = FindFirst(pattern, mask, &fb); err == 0; err = FindNext(&fb)) names += std::string(fb.name) + " ";
    return names;
  }
  // The same for the long-name search, which works through a handle and so has to be closed. After
  // a failed first call the handle closed is 0.
  static std::string AllLong(const char* pattern, WORD mask) {
    int search = 0;
    FindLong f;
    std::string names;
    for (WORD err = FindLongFirst(pattern, mask, &search, &f); err == 0; err = FindLongNext(search, &f))
      names += f.longName + " ";
    FindLongClose(search);
    return names;
  }
};

TEST_F(DosFindTest, WildcardsAndAttributeMasks) {
  struct {
    const char* pattern;
    // Hidden, system and folder entries show up when their bit is set. Read-only and archive hold
    // nothing back: R.TXT is found with mask 0.
    WORD mask;
    // Names come out sorted. Matching is done on the 8.3 name, so "*.TEX" finds LongName.text
    // while "*.TE" does not, and "*" without a dot asks for names with no extension.
    const char* names;
  } cases[] = {
      {"C:\\FIND\\*.*", 0, "A.TXT AB.DAT B.TXT LONGNA~1.TEX NOEXT R.TXT "},
      {"C:\\FIND\\*.TXT", 0, "A.TXT B.TXT R.TXT "},
      {"c:/find/*.txt", ATTR_HIDDEN, "A.TXT B.TXT H.TXT R.TXT "},
      {"C:\\FIND\\?.TXT", 0, "A.TXT B.TXT R.TXT "},
      {"C:\\FIND\\A?.*", 0, "A.TXT AB.DAT "},  // '?' matches nothing at the end
      {"C:\\FIND\\*", 0, "NOEXT "},           // no extension
      {"C:\\FIND\\NOEXT.", 0, "NOEXT "},
      {"C:\\FIND\\A*Z.TXT", 0, "A.TXT "},      // '*' fills the name
      {"C:\\FIND\\*.TE", 0, ""},
      {"C:\\FIND\\*.TEX", 0, "LONGNA~1.TEX "},  // 8.3 names are matched
      {"C:\\FIND\\LONGNA~1.*", 0, "LONGNA~1.TEX "},
      {"C:\\FIND\\*.*", ATTR_DIRECTORY, ". .. A.TXT AB.DAT B.TXT LONGNA~1.TEX NOEXT R.TXT SUBDIR "},
      {"C:\\FIND\\*.*", ATTR_HIDDEN | ATTR_SYSTEM,
       "A.TXT AB.DAT B.TXT H.TXT LONGNA~1.TEX NOEXT R.TXT S.SYS "},
      {"C:\\*.*", ATTR_DIRECTORY, "FIND WINDOWS "},  // no "." nor ".." in a root
      {"C:\\FIND\\*.*", ATTR_VOLUME, ""},
  };
  for (auto& k : cases) EXPECT_EQ(All(k.pattern, k.mask), k.names) << k.pattern << " mask " << k.mask;

  // With an empty current folder, "C:*.*" lists that folder and not the root, hence "." and ".."
  // alone.
  ASSERT_EQ(ChangeDir("C:\\FIND\\SUBDIR"), 0);
  EXPECT_EQ(All("..\\B*.*", 0), "B.TXT ");
  EXPECT_EQ(All("C:*.*", ATTR_DIRECTORY), ". .. ");
}

TEST_F(DosFindTest, EntryFieldsAndErrors) {
  struct tm tm {};
  tm.tm_year = 101;
  tm.tm_mon = 1;
  tm.tm_mday = 3;
  tm.tm_hour = 4;
  tm.tm_min = 5;
  // An odd second on purpose: 7 / 2 is 3 units, which read back as 6.
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  struct timespec t[2] = {{0, UTIME_OMIT}, {mktime(&tm), 0}};
  // Sets the modification time from Linux and leaves the access time as it is.
  ASSERT_EQ(utimensat(AT_FDCWD, (c_ + "/Find/R.TXT").c_str(), t, 0), 0);

  FindBuffer fb;
  ASSERT_EQ(FindFirst("C:\\FIND\\R.TXT", 0, &fb), 0);
  EXPECT_STREQ(fb.name, "R.TXT");
  EXPECT_EQ(fb.attrib, ATTR_READONLY | ATTR_ARCHIVE);
  // EXPECT_EQ takes its arguments by reference. The braces hand it a copy, which works even for a
  // field that is not aligned.
  EXPECT_EQ(DWORD{fb.size}, 3u);
  EXPECT_EQ(WORD{fb.date}, PackDate(2001, 2, 3));
  EXPECT_EQ(WORD{fb.time}, PackTime(4, 5, 6));
  EXPECT_EQ(FindNext(&fb), ERROR_NO_MORE_FILES);
  // Asked twice: a search that has ended stays ended and does not start over.
  EXPECT_EQ(FindNext(&fb), ERROR_NO_MORE_FILES);
  EXPECT_EQ(win::CurrentTaskDos().lastError, ERROR_NO_MORE_FILES);
  ASSERT_EQ(FindFirst("C:\\FIND\\SUB*", ATTR_DIRECTORY, &fb), 0);
  EXPECT_EQ(fb.attrib, ATTR_DIRECTORY);
  EXPECT_EQ(DWORD{fb.size}, 0u);

  // A folder without a match is "file not found" and a folder that does not exist "path not
  // found"; running out after a match has an error of its own.
  EXPECT_EQ(FindFirst("C:\\FIND\\Z*.*", 0, &fb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(win::CurrentTaskDos().lastError, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirst("C:\\NOPE\\*.*", 0, &fb), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirst("Q:\\*.*", 0, &fb), ERROR_PATH_NOT_FOUND);
}

TEST_F(DosFindTest, SearchesRunSideBySideAndOldOnesAreDropped) {
  // Each buffer carries its own search, so going on with one must not move the other.
  FindBuffer a, b;
  ASSERT_EQ(FindFirst("C:\\FIND\\*.TXT", 0, &a), 0);
  ASSERT_EQ(FindFirst("C:\\FIND\\*.*", 0, &b), 0);
  ASSERT_EQ(FindNext(&a), 0);
  EXPECT_STREQ(a.name, "B.TXT");
  ASSERT_EQ(FindNext(&b), 0);
  EXPECT_STREQ(b.name, "AB.DAT");

  // A hundred searches left unfinished. DOS has no call to end one, so the oldest have to give
  // way: a and the first of these are gone, while the newest goes on.
  std::vector<FindBuffer> many(100);
  for (auto& fb : many) ASSERT_EQ(FindFirst("C:\\FIND\\*.*", 0, &fb), 0);
  EXPECT_EQ(FindNext(&a), ERROR_NO_MORE_FILES) << "dropped";
  EXPECT_EQ(FindNext(&many.front()), ERROR_NO_MORE_FILES);
  ASSERT_EQ(FindNext(&many.back()), 0);
  EXPECT_STREQ(many.back().name, "AB.DAT");
}

TEST_F(DosFindTest, LongNameSearches) {
  Put("Find/\xE6\x97\xA5.txt", "x");  // no ANSI form: found by its alias
  struct {
    const char* pattern;
    WORD mask;
    // The pattern may fit the long name or the alias, in any letter case. Unlike the 8.3 search,
    // "*" finds everything here, and "*." finds names without an extension.
    const char* names;
  } cases[] = {
      {"C:\\FIND\\*.*", 0, "A.TXT AB.DAT B.TXT LongName.text NOEXT R.TXT _~1.TXT "},
      {"C:\\FIND\\*name*", 0, "LongName.text "},
      {"C:\\FIND\\*.TEXT", 0, "LongName.text "},
      {"C:\\FIND\\LONGNA~1.TEX", 0, "LongName.text "},
      {"C:\\FIND\\?.txt", ATTR_HIDDEN, "A.TXT B.TXT H.TXT R.TXT "},
      {"C:\\FIND\\*.", ATTR_DIRECTORY, ". .. NOEXT SUBDIR "},
      {"C:\\FIND\\*", ATTR_DIRECTORY, ". .. A.TXT AB.DAT B.TXT LongName.text NOEXT R.TXT SUBDIR _~1.TXT "},
  };
  for (auto& k : cases) EXPECT_EQ(AllLong(k.pattern, k.mask), k.names) << k.pattern;

  int s = 0;
  FindLong f;
  ASSERT_EQ(FindLongFirst("C:\\FIND\\LongName.text", 0, &s, &f), 0);
  EXPECT_GE(s, 1);
  EXPECT_EQ(f.shortName, "LONGNA~1.TEX");
  EXPECT_EQ(f.size, 3u);
  // At its end the search still has a valid handle, so this is "no more files". After
  // FindLongClose the same call gives "invalid handle".
  EXPECT_EQ(FindLongNext(s, &f), ERROR_NO_MORE_FILES);
  FindLongClose(s);
  EXPECT_EQ(FindLongNext(s, &f), ERROR_INVALID_HANDLE);
  // A search that finds nothing leaves no handle behind: s goes back to 0.
  EXPECT_EQ(FindLongFirst("C:\\FIND\\Q*", 0, &s, &f), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(s, 0);
}

// --- names and attributes ---

TEST_F(DosTest, AttributesKeptWithTheFile) {
  Put("linux.txt");
  Folder("Dir");
  WORD a = 0;
  // A file made from Linux has had no DOS attributes set, and reads as archive.
  ASSERT_EQ(GetAttributes("C:\\LINUX.TXT", &a), 0);
  EXPECT_EQ(a, ATTR_ARCHIVE);
  ASSERT_EQ(GetAttributes("C:\\DIR", &a), 0);
  EXPECT_EQ(a, ATTR_DIRECTORY);

  HFILE h = -1;
  ASSERT_EQ(Create("C:\\NEW.TXT", ATTR_HIDDEN, &h), 0);
  Close(h);
  ASSERT_EQ(GetAttributes("C:\\NEW.TXT", &a), 0);
  // Create adds archive to what was asked for, while SetAttributes below stores exactly what it is
  // given.
  EXPECT_EQ(a, ATTR_HIDDEN | ATTR_ARCHIVE);
  ASSERT_EQ(SetAttributes("C:\\NEW.TXT", ATTR_SYSTEM | ATTR_READONLY), 0);
  ASSERT_EQ(GetAttributes("C:\\NEW.TXT", &a), 0);
  EXPECT_EQ(a, ATTR_SYSTEM | ATTR_READONLY);
  // Read-only also takes away the owner's write permission, so Linux programs see it too.
  EXPECT_EQ(std::filesystem::status(c_ + "/NEW.TXT").permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
  // Refused until the attribute is cleared further down.
  EXPECT_EQ(Delete("C:\\NEW.TXT"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(InChild([] {
              WORD b = 0;
              // The attributes fit in the exit status; 0xFF stands for a failed call.
              return GetAttributes("C:\\NEW.TXT", &b) == 0 ? b : 0xFF;
            }),
            ATTR_SYSTEM | ATTR_READONLY);
  ASSERT_EQ(SetAttributes("C:\\NEW.TXT", ATTR_NORMAL), 0);
  ASSERT_EQ(GetAttributes("C:\\NEW.TXT", &a), 0);
  EXPECT_EQ(a, ATTR_NORMAL);
  EXPECT_EQ(Delete("C:\\NEW.TXT"), 0);

  EXPECT_EQ(GetAttributes("C:\\MISSING", &a), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetAttributes("C:\\LINUX.TXT", ATTR_VOLUME), ERROR_ACCESS_DENIED);
}

TEST_F(DosTest, DeleteAndRename) {
  Put("file.txt", "1");
  Put("other.txt", "2");
  Folder("Sub");
  // Makes sure D:'s folder exists, so the rename across drives fails for the change of drive and
  // not for a missing folder.
  std::filesystem::create_directories(d_);
  struct {
    std::function<WORD()> call;
    WORD err;
    const char* what;
  } cases[] = {
      {[] { return Delete("C:\\MISSING.TXT"); }, ERROR_FILE_NOT_FOUND, "delete missing"},
      {[] { return Delete("C:\\NOPE\\X.TXT"); }, ERROR_PATH_NOT_FOUND, "delete in missing folder"},
      {[] { return Delete("C:\\SUB"); }, ERROR_ACCESS_DENIED, "delete a folder"},
      {[] { return Delete("C:\\*.TXT"); }, ERROR_FILE_NOT_FOUND, "no wildcards"},
      {[] { return Rename("C:\\FILE.TXT", "D:\\FILE.TXT"); }, ERROR_NOT_SAME_DEVICE, "other drive"},
      {[] { return Rename("C:\\FILE.TXT", "C:\\OTHER.TXT"); }, ERROR_ACCESS_DENIED, "onto an existing file"},
      {[] { return Rename("C:\\MISSING.TXT", "C:\\X.TXT"); }, ERROR_FILE_NOT_FOUND, "rename missing"},
      {[] { return Rename("C:\\FILE.TXT", "C:\\NOPE\\X.TXT"); }, ERROR_PATH_NOT_FOUND, "into missing folder"},
      {[] { return Rename("C:\\FILE.TXT", "C:\\A?.TXT"); }, ERROR_PATH_NOT_FOUND, "to a wildcard"},
  };
  // All of these must fail without touching anything: file.txt is renamed below and must still
  // hold "1".
  for (auto& k : cases) EXPECT_EQ(k.call(), k.err) << k.what;

  // The new name finds the very file being renamed. That must not count as "onto an existing
  // file".
  EXPECT_EQ(Rename("c:\\file.txt", "C:\\FILE.TXT"), 0);  // letter case only
  EXPECT_TRUE(std::filesystem::exists(c_ + "/FILE.TXT"));
  EXPECT_FALSE(std::filesystem::exists(c_ + "/file.txt"));
  // A rename can move a file to another folder of the drive; the new name keeps the case it was
  // given.
  EXPECT_EQ(Rename("C:\\FILE.TXT", "C:\\SUB\\Moved.txt"), 0);
  EXPECT_EQ(Slurp(c_ + "/Sub/Moved.txt"), "1");
  EXPECT_EQ(Rename("C:\\SUB", "C:\\SUB2"), 0);
  EXPECT_EQ(Delete("C:\\SUB2\\MOVED.TXT"), 0);
  EXPECT_FALSE(std::filesystem::exists(c_ + "/Sub2/Moved.txt"));
}

// --- folders and drives ---

TEST_F(DosTest, FoldersAndCurrentFolders) {
  char cur[64];
  // Drive 0 means the current one. The answer has no drive and no leading backslash, so the root
  // is an empty string.
  ASSERT_EQ(GetCurrentDir(0, cur), 0);
  EXPECT_STREQ(cur, "");
  EXPECT_EQ(MakeDir("C:\\NEW"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(c_ + "/NEW"));
  EXPECT_EQ(MakeDir("c:\\new"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(MakeDir("C:\\NOPE\\X"), ERROR_PATH_NOT_FOUND);
  ASSERT_EQ(ChangeDir("new"), 0);
  EXPECT_EQ(MakeDir("Long Folder Name"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(c_ + "/NEW/Long Folder Name"));
  ASSERT_EQ(ChangeDir("long folder name"), 0);
  // The task keeps the long name with its leading backslash, at index 2 for C:. GetCurrentDir
  // turns it into short names, as programs expect.
  EXPECT_EQ(win::CurrentTaskDos().dirs[2], "\\NEW\\Long Folder Name");
  ASSERT_EQ(GetCurrentDir(0, cur), 0);
  EXPECT_STREQ(cur, "NEW\\LONGFO~1");
  // Counted from 1 here, so 3 is C: and gives the same answer as 0.
  ASSERT_EQ(GetCurrentDir(3, cur), 0);
  EXPECT_STREQ(cur, "NEW\\LONGFO~1");
  // The alias leads to the same folder, so the check for the current folder sees through it.
  EXPECT_EQ(RemoveDir("C:\\NEW\\LONGFO~1"), ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(ChangeDir(".."), 0);
  // After ".." the current folder is NEW, which also still holds a folder; being current is what
  // gets reported.
  EXPECT_EQ(RemoveDir("C:\\NEW"), ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(ChangeDir("\\"), 0);
  EXPECT_EQ(RemoveDir("C:\\NEW"), ERROR_ACCESS_DENIED);  // not empty
  EXPECT_EQ(RemoveDir("NEW\\LONGFO~1"), 0);
  EXPECT_EQ(RemoveDir("C:\\NEW\\LONGFO~1"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(RemoveDir("C:\\"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ChangeDir("C:\\MISSING"), ERROR_PATH_NOT_FOUND);
  Put("NEW/file.txt");
  EXPECT_EQ(ChangeDir("NEW\\FILE.TXT"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(RemoveDir("NEW\\FILE.TXT"), ERROR_PATH_NOT_FOUND);

  // 47h's 64 bytes bound the current folder.
  std::string deep = "C:";
  for (int i = 0; i < 8; ++i) {
    // Eight parts of eight bytes are 64. Without the leading backslash that leaves 63, plus the
    // closing zero: exactly the buffer.
    deep += "\\FOLDER" + std::to_string(i);
    ASSERT_EQ(MakeDir(deep.c_str()), 0);
  }
  EXPECT_EQ(ChangeDir(deep.c_str()), 0);  // 63 bytes
  deep += "\\X";
  // Making the deeper folder is allowed; it is entering it that fails, as its path would not fit
  // the 64 bytes.
  ASSERT_EQ(MakeDir(deep.c_str()), 0);
  EXPECT_EQ(ChangeDir(deep.c_str()), ERROR_PATH_NOT_FOUND);

  // Each drive has its own current folder.
  ASSERT_EQ(MakeDir("D:\\DDIR"), 0);
  ASSERT_EQ(ChangeDir("D:\\DDIR"), 0);
  ASSERT_EQ(GetCurrentDir(4, cur), 0);
  EXPECT_STREQ(cur, "DDIR");
  // Moving about on D: has left C: where the long path above put it.
  ASSERT_EQ(GetCurrentDir(3, cur), 0);
  EXPECT_EQ(std::string(cur).substr(0, 7), "FOLDER0");
}

TEST_F(DosTest, Drives) {
  // Counted from 0, so 2 is C:. GetCurrentDir, DiskFree and DiskFreeBytes count from 1 and keep 0
  // for the current drive.
  EXPECT_EQ(GetCurrentDrive(), 2);
  ASSERT_EQ(SetCurrentDrive(3), 0);
  EXPECT_EQ(GetCurrentDrive(), 3);
  std::string linux;
  ASSERT_EQ(LinuxPath("X.TXT", &linux), 0);
  EXPECT_EQ(linux, d_ + "/X.TXT");
  EXPECT_EQ(SetCurrentDrive(5), ERROR_INVALID_DRIVE);
  EXPECT_EQ(win::CurrentTaskDos().lastError, ERROR_INVALID_DRIVE);
  // A refused change leaves the current drive as it was.
  EXPECT_EQ(GetCurrentDrive(), 3);
  // Beyond Z:, which would be 25.
  EXPECT_EQ(SetCurrentDrive(30), ERROR_INVALID_DRIVE);
  char cur[64];
  EXPECT_EQ(GetCurrentDir(6, cur), ERROR_INVALID_DRIVE);

  WORD spc = 0, freeC = 0, bps = 0, total = 0;
  ASSERT_EQ(DiskFree(3, &spc, &freeC, &bps, &total), 0);
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(c_.c_str(), &vfs), 0);
  EXPECT_EQ(bps, 512);
  // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4.
  EXPECT_EQ(spc & (spc - 1), 0) << "a power of two";
  std::uint64_t totalSectors = std::uint64_t{vfs.f_blocks} * vfs.f_frsize / 512;
  // The count of clusters is a 16-bit value, so a large disk is held at 0xFFFF.
  EXPECT_EQ(total, std::min<std::uint64_t>(totalSectors / spc, 0xFFFF));
  EXPECT_LE(freeC, total);
  std::uint64_t freeBytes = 0, totalBytes = 0;
  // Drive 0 is D: by now. The total still matches the figures taken for C:, since both folders lie
  // on the same file system.
  ASSERT_EQ(DiskFreeBytes(0, &freeBytes, &totalBytes), 0);
  EXPECT_EQ(totalBytes, std::uint64_t{vfs.f_blocks} * vfs.f_frsize);
  EXPECT_GT(freeBytes, 0u);
  EXPECT_EQ(DiskFree(7, &spc, &freeC, &bps, &total), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DiskFreeBytes(27, &freeBytes, &totalBytes), ERROR_INVALID_DRIVE);
}

}  // namespace
