#include "win/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support.h"
#include "win/session.h"

using namespace win;

namespace {

const char kFixture[] =
    "; leading comment\r\n"
    "[Korvan]\r\n"
    "LANGUAGE = French  \r\n"
    "  Rep=C:\\APP\\  \r\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mismatch=\"abc'\n"
    "Empty=\n"
    "Eq=a=b\n"
    "Lone=\"\n"
    "NoEquals line\n"
    "; Commented=yes\n"
    "[ Other ]  trailing\n"
    "language=English\n"
    "[Donn\xE9" "es]\n"
    "Cl\xE9=valeur\n";

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kvtest::FreshSession();
    winIni_ = session::WindowsDirLinux() + "/WIN.INI";
  }

  static std::string Get(LPCSTR section, LPCSTR key, LPCSTR def = "", int size = 256,
                         int* ret = nullptr) {
    char buf[256];
    int n = GetProfileString(section, key, def, buf, size);
    if (ret) *ret = n;
    return std::string(buf, static_cast<std::size_t>(n));
  }

  std::string root_;
  std::string winIni_;
};

}  // namespace

TEST_F(Profile, ReadsByWindowsRules) {
  ASSERT_TRUE(kvtest::WriteFile(winIni_, kFixture));
  struct Case {
    LPCSTR section, key, def, want;
  };
  const Case cases[] = {
      {"korvan", "language", "", "French"},  // no letter case; blanks trimmed
      {"KORVAN", "REP", "", "C:\\APP\\"},
      {"Korvan", "Quoted", "", "  spaced  "},  // one pair of quotes removed
      {"Korvan", "Single", "", "x"},
      {"Korvan", "Mismatch", "", "\"abc'"},
      {"Korvan", "Lone", "", "\""},
      {"Korvan", "Empty", "dflt", ""},  // present, so not the default
      {"Korvan", "Eq", "", "a=b"},
      {"Korvan", "Missing", "dflt  ", "dflt"},  // trailing blanks of the default cut
      {"Korvan", "Missing", nullptr, ""},
      {"Korvan", "NoEquals line", "d", "d"},
      {"Korvan", "; Commented", "d", "d"},
      {"Nowhere", "language", "d", "d"},
      {"other", "LANGUAGE", "", "English"},
      {"DONN\xC9" "ES", "CL\xC9", "", "valeur"},  // the ANSI table's case
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << c.key;
}

TEST_F(Profile, TruncationAndLists) {
  ASSERT_TRUE(kvtest::WriteFile(winIni_, kFixture));
  int n = 0;
  EXPECT_EQ(Get("Korvan", "LANGUAGE", "", 4, &n), "Fre");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Get("Korvan", "Missing", "default", 4, &n), "def");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Get("Korvan", "LANGUAGE", "", 1, &n), "");
  EXPECT_EQ(n, 0);

  char buf[256];
  n = GetProfileString(nullptr, nullptr, "x", buf, sizeof buf);
  const char sections[] = "Korvan\0Other\0Donn\xE9" "es\0";
  ASSERT_EQ(n, static_cast<int>(sizeof sections - 1));
  EXPECT_EQ(std::string(buf, n + 1), std::string(sections, sizeof sections));

  n = GetProfileString("KORVAN", nullptr, "x", buf, sizeof buf);
  const char keys[] = "LANGUAGE\0Rep\0Quoted\0Single\0Mismatch\0Empty\0Eq\0Lone\0";
  ASSERT_EQ(n, static_cast<int>(sizeof keys - 1));
  EXPECT_EQ(std::string(buf, n + 1), std::string(keys, sizeof keys));

  // A list cut short ends with two NULs and counts size - 2.
  n = GetProfileString("Korvan", nullptr, "", buf, 12);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(std::string(buf, 12), std::string("LANGUAGE\0R\0\0", 12));
  n = GetProfileString("Korvan", nullptr, "", buf, 10);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(std::string(buf, 10), std::string("LANGUAGE\0\0", 10));
  n = GetProfileString(nullptr, nullptr, "", buf, 9);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(std::string(buf, 9), std::string("Korvan\0\0\0", 9));

  n = GetProfileString("Nowhere", nullptr, "x", buf, sizeof buf);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(buf[0], '\0');
}

TEST_F(Profile, IntegersAre16BitAndDecimal) {
  ASSERT_TRUE(kvtest::WriteFile(winIni_,
                                "[N]\nplain=12\nlead= 34abc\nword=abc\nneg=-1\nneg20=-20\n"
                                "minus=-x\nempty=\nquoted='15'\n"));
  struct Case {
    LPCSTR key;
    int def;
    UINT want;
  };
  const Case cases[] = {
      {"plain", 5, 12},  {"lead", 5, 34},      {"word", 5, 0},     {"neg", 5, 65535},
      {"neg20", 5, 65516}, {"minus", 5, 0},    {"quoted", 5, 15},  {"missing", 7, 7},
      {"missing", -1, 65535}, {"empty", 9, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProfileInt("n", c.key, c.def), c.want) << c.key;
  EXPECT_EQ(GetProfileInt("Nowhere", "plain", 3), 3);
}

TEST_F(Profile, WritesKeepTheRestOfTheFile) {
  ASSERT_TRUE(kvtest::WriteFile(winIni_,
                                "; top comment\n[A]\none=1\n; note in A\n\n[B]\nx=1\nodd line\n"));
  EXPECT_EQ(WriteProfileString("a", "TWO", "2"), 1);  // after the section's last key
  EXPECT_EQ(WriteProfileString("A", "ONE", "uno"), 1);  // the key keeps its spelling
  EXPECT_EQ(WriteProfileString("New", "k", "v"), 1);    // a new section at the end
  EXPECT_EQ(kvtest::ReadFile(winIni_),
            "; top comment\r\n[A]\r\none=uno\r\nTWO=2\r\n; note in A\r\n\r\n"
            "[B]\r\nx=1\r\nodd line\r\n\r\n[New]\r\nk=v\r\n");
  EXPECT_EQ(Get("A", "two"), "2");

  EXPECT_EQ(WriteProfileString("B", "X", nullptr), 1);  // null value: the key goes
  EXPECT_EQ(WriteProfileString("A", nullptr, nullptr), 1);  // null key: the section goes
  EXPECT_EQ(WriteProfileString("B", "absent", nullptr), 1);
  EXPECT_EQ(WriteProfileString("Absent", nullptr, nullptr), 1);
  EXPECT_EQ(kvtest::ReadFile(winIni_), "; top comment\r\n[B]\r\nodd line\r\n\r\n[New]\r\nk=v\r\n");
  EXPECT_EQ(Get("A", "one", "gone"), "gone");
  EXPECT_EQ(WriteProfileString(nullptr, "k", "v"), 0);
}

TEST_F(Profile, NewFileAndDeletesOfNothingCreateNothing) {
  std::string kv = session::WindowsDirLinux() + "/KV.INI";
  EXPECT_EQ(WritePrivateProfileString("S", nullptr, nullptr, "KV.INI"), 1);
  EXPECT_EQ(WritePrivateProfileString("S", "k", nullptr, "KV.INI"), 1);
  struct stat st;
  EXPECT_NE(stat(kv.c_str(), &st), 0);
  EXPECT_EQ(WritePrivateProfileString("DURAREDAZ", "ERROR", "  12 ", "KV.INI"), 1);
  EXPECT_EQ(kvtest::ReadFile(kv), "[DURAREDAZ]\r\nERROR=  12 \r\n");
  EXPECT_EQ(GetPrivateProfileInt("duraredaz", "error", 0, "kv.ini"), 12);
}

TEST_F(Profile, PrivateFilesAreFoundWithoutLetterCase) {
  std::string lower = session::WindowsDirLinux() + "/app.ini";
  ASSERT_TRUE(kvtest::WriteFile(lower, "[S]\nk=old\n"));
  char buf[32];
  EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, sizeof buf, "APP.INI"), 3);
  EXPECT_STREQ(buf, "old");
  EXPECT_EQ(WritePrivateProfileString("S", "k", "new", "App.Ini"), 1);
  EXPECT_EQ(kvtest::ReadFile(lower), "[S]\r\nk=new\r\n");
  struct stat st;
  EXPECT_NE(stat((session::WindowsDirLinux() + "/App.Ini").c_str(), &st), 0);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", buf, sizeof buf, ""), 4);
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", nullptr), 0);
}

TEST_F(Profile, PrivateFilesWithAFolderGoThroughTheDriveMap) {
  std::string dir = session::DriveOf('C')->folder + "/DATA";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "C:\\DATA\\APP.INI"), 1);
  EXPECT_EQ(kvtest::ReadFile(dir + "/APP.INI"), "[S]\r\nk=v\r\n");
  char buf[32];
  EXPECT_EQ(GetPrivateProfileString("s", "K", "", buf, sizeof buf, "c:\\data\\app.ini"), 1);
  EXPECT_STREQ(buf, "v");
  EXPECT_EQ(GetPrivateProfileString("s", "K", "none", buf, sizeof buf, "C:\\NOFOLDER\\A.INI"), 4);
  EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "C:\\NOFOLDER\\A.INI"), 0);
}

TEST_F(Profile, ReadsSeeChangesMadeBehindTheirBack) {
  ASSERT_TRUE(kvtest::WriteFile(winIni_, "[S]\nk=one\n"));
  EXPECT_EQ(Get("S", "k"), "one");
  EXPECT_EQ(Get("S", "k"), "one");
  // Rewritten in place, same size, at once: the same inode and maybe the same time.
  ASSERT_TRUE(kvtest::WriteFile(winIni_, "[S]\nk=two\n"));
  EXPECT_EQ(Get("S", "k"), "two");
  ASSERT_EQ(unlink(winIni_.c_str()), 0);
  EXPECT_EQ(Get("S", "k", "gone"), "gone");
  // Another spelling of the name appears.
  ASSERT_TRUE(kvtest::WriteFile(session::WindowsDirLinux() + "/win.ini", "[S]\nk=lower\n"));
  EXPECT_EQ(Get("S", "k"), "lower");
}

TEST_F(Profile, TwoProcessesWritingLoseNothing) {
  constexpr int kEach = 40;
  EXPECT_EQ(WritePrivateProfileString("Shared", "start", "1", "MULTI.INI"), 1);
  char buf[32];
  EXPECT_EQ(GetPrivateProfileString("Shared", "start", "", buf, sizeof buf, "MULTI.INI"), 1);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  auto writeKeys = [](const char* who) {
    bool ok = true;
    for (int i = 0; i < kEach; ++i) {
      std::string key = who + std::to_string(i);
      ok &= WritePrivateProfileString("Shared", key.c_str(), who, "MULTI.INI") == 1;
    }
    return ok;
  };
  if (child == 0) {
    char go;
    bool ok = read(ready[0], &go, 1) == 1 && writeKeys("child") &&
              WritePrivateProfileString("Shared", "start", "2", "MULTI.INI") == 1;
    _exit(ok ? 0 : 1);
  }
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  EXPECT_TRUE(writeKeys("parent"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's last write is seen although this process read the file before.
  EXPECT_EQ(GetPrivateProfileInt("Shared", "start", 0, "MULTI.INI"), 2);
  for (const char* who : {"child", "parent"}) {
    for (int i = 0; i < kEach; ++i) {
      std::string key = who + std::to_string(i);
      EXPECT_EQ(GetPrivateProfileString("Shared", key.c_str(), "", buf, sizeof buf, "MULTI.INI"),
                static_cast<int>(std::strlen(who)))
          << key;
    }
  }
}
