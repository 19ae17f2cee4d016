// The session journal: events read back in order, one line each whatever
// they hold, from any process of the session; and WinHelp, which writes
// there without a viewer and starts the session's viewer otherwise.
#include "win/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "win/help.h"
#include "win/session.h"

using namespace win;

namespace {

std::vector<std::string> Lines(const std::string& source) {
  std::vector<std::string> out;
  for (const journal::Event& e : journal::Read(source)) out.push_back(e.line);
  return out;
}

}  // namespace

TEST(Journal, EventsComeBackInOrderAndWhole) {
  kvtest::FreshSession();
  EXPECT_TRUE(journal::Read().empty());  // no file yet
  ASSERT_TRUE(journal::Append("Sound", "C:\\SONS\\BIP.WAV\tasync"));
  ASSERT_TRUE(journal::Append("Odd\tname", "two\nlines\r and a \\ and \\n as text"));
  ASSERT_TRUE(journal::Append("Sound", ""));
  const auto all = journal::Read();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].source, "Odd\tname");
  EXPECT_EQ(all[1].line, "two\nlines\r and a \\ and \\n as text");
  EXPECT_EQ(Lines("Sound"), (std::vector<std::string>{"C:\\SONS\\BIP.WAV\tasync", ""}));
  // One line of the file per event.
  const std::string file = kvtest::ReadFile(journal::Path());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3);
}

TEST(Journal, ProcessesOfTheSessionAppendWithoutMixingTheirLines) {
  kvtest::FreshSession();
  constexpr int kChildren = 4, kEach = 150;
  const std::string longText(3000, 'x');  // more than one write may carry at once
  std::vector<pid_t> kids;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kEach; ++i) ok &= journal::Append("P" + std::to_string(c), std::to_string(i) + longText);
      _exit(ok ? 0 : 1);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int c = 0; c < kChildren; ++c) {
    const auto lines = Lines("P" + std::to_string(c));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(i) + longText);
  }
}

TEST(Help, WithoutAViewerEachCallIsAnEvent) {
  kvtest::FreshSession();
  MULTIKEYHELP* mk = static_cast<MULTIKEYHELP*>(std::malloc(16));
  mk->mkSize = 8;  // the phrase stops at the stated size: "abcde"
  mk->mkKeylist = 'K';
  std::memcpy(mk->szKeyphrase, "abcdefghijk", 12);
  HELPWININFO wi{sizeof wi, 10, 20, 300, 400, 1, {0, 0}};
  EXPECT_TRUE(WinHelp(0, "C:\\AIDE\\APP.HLP", HELP_CONTEXT, 0xFFFFFFFFu));
  EXPECT_TRUE(WinHelp(0, "C:\\AIDE\\APP.HLP", HELP_PARTIALKEY, reinterpret_cast<std::uintptr_t>("Clients")));
  EXPECT_TRUE(WinHelp(0, "C:\\AIDE\\APP.HLP", HELP_INDEX, 0));
  EXPECT_TRUE(WinHelp(0, "C:\\AIDE\\APP.HLP", HELP_MULTIKEY, reinterpret_cast<std::uintptr_t>(mk)));
  EXPECT_TRUE(WinHelp(0, "C:\\AIDE\\APP.HLP", HELP_SETWINPOS, reinterpret_cast<std::uintptr_t>(&wi)));
  EXPECT_TRUE(WinHelp(0, nullptr, HELP_QUIT, 0));
  EXPECT_FALSE(WinHelp(0, "C:\\AIDE\\APP.HLP", 0x0777, 0));  // no such command: nothing written
  std::free(mk);
  EXPECT_EQ(Lines("WinHelp"), (std::vector<std::string>{
                                  "C:\\AIDE\\APP.HLP\tcontext\t4294967295",
                                  "C:\\AIDE\\APP.HLP\tpartialkey\tClients",
                                  "C:\\AIDE\\APP.HLP\tindex\t",
                                  "C:\\AIDE\\APP.HLP\tmultikey\tK:abcde",
                                  "C:\\AIDE\\APP.HLP\tsetwinpos\t10 20 300 400 1",
                                  "\tquit\t",
                              }));
}

TEST(Help, TheSessionsViewerGetsTheFileAndTheCommandAsArguments) {
  kvtest::TempDir dir;  // the viewer lives outside the session
  const std::string out = dir.path() + "/args.txt";
  const std::string viewer = dir.path() + "/viewer.sh";
  ASSERT_TRUE(kvtest::WriteFile(viewer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + out + ".tmp && mv " + out + ".tmp " + out + "\n"));
  chmod(viewer.c_str(), 0700);
  kvtest::FreshSession("[Help]\nViewer=" + viewer + " --window\n");
  const std::string now = session::Root();
  ASSERT_TRUE(kvtest::WriteFile(now + "/drive_c/APP.HLP", "help"));
  auto args = [&]() {
    for (int i = 0; i < 500 && kvtest::ReadFile(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string got = kvtest::ReadFile(out);
    unlink(out.c_str());
    return got;
  };
  // A keyword beginning with '-' stays an argument after "--", and no shell reads it.
  ASSERT_TRUE(WinHelp(0, "c:\\app.hlp", HELP_KEY, reinterpret_cast<std::uintptr_t>("-x; rm *")));
  EXPECT_EQ(args(), "--window\n--\n" + now + "/drive_c/APP.HLP\nkey\n-x; rm *\n");
  ASSERT_TRUE(WinHelp(0, "Q:\\NONE.HLP", HELP_CONTEXT, 42));
  EXPECT_EQ(args(), "--window\n--\nQ:\\NONE.HLP\ncontext\n42\n");
  EXPECT_TRUE(journal::Read("WinHelp").empty());
}

TEST(Help, QuitEndsTheViewersStartedAndAMissingViewerFails) {
  kvtest::TempDir dir;
  const std::string viewer = dir.path() + "/slow.sh";
  ASSERT_TRUE(kvtest::WriteFile(viewer, "#!/bin/sh\nexec sleep 60\n"));
  chmod(viewer.c_str(), 0700);
  kvtest::FreshSession("[Help]\nViewer=" + viewer + "\n");
  ASSERT_TRUE(WinHelp(0, "C:\\APP.HLP", HELP_INDEX, 0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WinHelp(0, "C:\\APP.HLP", HELP_QUIT, 0));  // waits for the viewer it ended
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left behind
  kvtest::FreshSession("[Help]\nViewer=/nonexistent/viewer\n");
  EXPECT_FALSE(WinHelp(0, "C:\\APP.HLP", HELP_INDEX, 0));
}
