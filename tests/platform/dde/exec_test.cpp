// Starting programs: WinExec with the module count of the started program,
// programs named by session.ini, arguments passed apart without a shell,
// the Win32 form's CreateProcess and its wait.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "peer_process.h"
#include "support.h"
#include "win/exec.h"
#include "win/task.h"

namespace {

using namespace win;

// Starts real programs through WinExec and CreateProcess and checks their effects from outside.
// The started program is ddeplain: its sleep part ends after a given time, its args part writes
// its arguments and show mode to args.txt and ends with status 7. Tests wait for that end before
// they read the file, which could otherwise be missing or half written. Dir supplies the test
// program's own folder, so that session.ini can name ddeplain by its full path.
std::string Dir() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string d(self, static_cast<std::size_t>(n > 0 ? n : 0));
  return d.substr(0, d.rfind('/'));
}

TEST(Exec, AStartedProgramIsCountedWhileItRunsAndItsOwnEndIsSeen) {
  HINSTANCE a = WinExec("DDEPLAIN.EXE sleep 400", 1);
  ASSERT_GT(a, 32);
  HINSTANCE b = WinExec("ddeplain sleep 5000", 1);
  ASSERT_GT(b, 32);
  EXPECT_NE(a, b);
  EXPECT_EQ(a & 7, 5) << "an instance is never a selector";
  EXPECT_TRUE(IsProgramRunning(a));
  EXPECT_EQ(GetModuleUsage(a), 2) << "both programs of the module";
  // The first program sleeps 400 ms and the second 5000, so within this wait only the first can
  // end and the usage drops from 2 to 1.
  EXPECT_TRUE(kvtest::PumpUntil([&] { return !IsProgramRunning(a); }, 3000));
  EXPECT_TRUE(IsProgramRunning(b)) << "the other instance of the module runs on";
  EXPECT_EQ(GetModuleUsage(b), 1);
}

TEST(Exec, ArgumentsArePassedApartAndNoShellReadsThem) {
  std::string root = kvtest::FreshSession();
  std::string marker = root + "/injected";
  // A shell would split at the semicolon, create the marker file and expand $HOME; here they must
  // arrive as plain words, with only the quotes removed.
  HINSTANCE h = WinExec(("DDEPLAIN args \"two words\" ; touch " + marker + " $HOME").c_str(), 3);
  ASSERT_GT(h, 32);
  ASSERT_TRUE(kvtest::PumpUntil([&] { return !IsProgramRunning(h); }));
  EXPECT_EQ(kvtest::ReadFile(root + "/args.txt"), "two words\n;\ntouch\n" + marker + "\n$HOME\nshow=3\n");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(Exec, ProgramsOfTheSessionAndFailures) {
  std::string root = kvtest::FreshSession("[Programs]\nOUTSIDE.EXE=" + Dir() + "/ddeplain\n");
  HINSTANCE h = WinExec("outside.exe args mapped", 1);
  ASSERT_GT(h, 32) << "named by session.ini";
  ASSERT_TRUE(kvtest::PumpUntil([&] { return !IsProgramRunning(h); }));
  EXPECT_EQ(kvtest::ReadFile(root + "/args.txt"), "mapped\nshow=1\n");

  kvtest::WriteFile(root + "/drive_c/NOTEXE.TXT", "text");
  struct {
    const char* line;
    HINSTANCE result;
  } cases[] = {
      {"NOSUCH.EXE", 2},
      {"C:\\NOWHERE\\PROG.EXE", 3},
      {"C:\\NOTEXE.TXT", 11},
      {"", 2},
  };
  // The failure codes lie below 32, so they cannot be mistaken for the instance of a started
  // program.
  for (const auto& c : cases) EXPECT_EQ(WinExec(c.line, 1), c.result) << c.line;
  EXPECT_FALSE(IsProgramRunning(0x1235));
  EXPECT_EQ(GetModuleUsage(0x1235), 0);
}

TEST(Exec, CreateProcessAndItsWait) {
  std::string root = kvtest::FreshSession();
  w32::STARTUPINFO si{};
  si.cb = sizeof si;
  si.dwFlags = w32::STARTF_USESHOWWINDOW;
  si.wShowWindow = 7;
  w32::PROCESS_INFORMATION pi{};
  // A writable array, since CreateProcess may modify the command line it is given.
  char line[] = "DDEPLAIN.EXE args one";
  ASSERT_TRUE(w32::CreateProcess(nullptr, line, nullptr, nullptr, 0, 0, nullptr, nullptr, &si, &pi));
  int waits = 0;
  while (w32::WaitForSingleObject(pi.hProcess, 100) == w32::WAIT_TIMEOUT) ++waits;
  EXPECT_LT(waits, 50);
  DWORD code = 0;
  ASSERT_TRUE(w32::GetExitCodeProcess(pi.hProcess, &code));
  // The status 7 is fixed in the args part; that it equals the show mode set above is a
  // coincidence.
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(kvtest::ReadFile(root + "/args.txt"), "one\nshow=7\n");
  EXPECT_TRUE(w32::CloseHandle(pi.hProcess));
  EXPECT_EQ(w32::WaitForSingleObject(pi.hProcess, 0), w32::WAIT_FAILED);

  char missing[] = "NOSUCH.EXE";
  EXPECT_FALSE(w32::CreateProcess(nullptr, missing, nullptr, nullptr, 0, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(w32::GetLastError(), w32::ERROR_FILE_NOT_FOUND);
}

}  // namespace
