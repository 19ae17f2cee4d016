#include "win/task.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support.h"
#include "win/memory.h"
#include "win/msgbox.h"

using namespace win;

extern char** environ;

namespace {
std::vector<HTASK> Walk() {
  std::vector<HTASK> out;
  TASKENTRY te{};
  te.dwSize = sizeof te;
  for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te)) out.push_back(te.hTask);
  return out;
}
}  // namespace

TEST(Tasks, SeveralClientTasksInOneProcessAndADeadOne) {
  HTASK first = GetCurrentTask();
  HTASK a = TaskStart("clienta", 8192);
  EXPECT_EQ(GetCurrentTask(), a);
  HINSTANCE ia = TaskInstance(a);
  EXPECT_EQ(GlobalSize(ia), 8192u);
  EXPECT_EQ(SelectorOf(TaskData(a)), ia);
  HTASK b = TaskStart("CLIENTB", 4096);
  EXPECT_EQ(Walk(), (std::vector<HTASK>{first, a, b}));

  TASKENTRY te{};
  te.dwSize = sizeof te;
  ASSERT_EQ(TaskFindHandle(&te, a), a);
  EXPECT_STREQ(te.szModule, "CLIENTA");
  EXPECT_EQ(te.hInst, ia);
  EXPECT_EQ(te.hTaskParent, first);

  TaskEnd(a);
  EXPECT_EQ(IsTask(a), 0);
  EXPECT_EQ(GlobalSize(ia), 0u);  // its data segment went with it
  EXPECT_EQ(Walk(), (std::vector<HTASK>{first, b}));
  EXPECT_EQ(TaskNext(&te), 0);    // an entry of a dead task ends the walk
  EXPECT_EQ(GetCurrentTask(), b);
  TaskEnd(b);
  EXPECT_EQ(GetCurrentTask(), first);
  EXPECT_FALSE(TaskSwitch(b));
}

TEST(Tasks, EntryNeedsItsSize) {
  TASKENTRY te{};
  EXPECT_EQ(TaskFirst(&te), 0);
}

TEST(Tasks, EachTaskHasItsOwnDosState) {
  HTASK first = GetCurrentTask();
  CurrentTaskDos().dirs[2] = "\\DATA";
  HTASK t = TaskStart("other", 256);
  EXPECT_EQ(CurrentTaskDos().dirs[2], "\\DATA");  // inherited from its starter
  CurrentTaskDos().dirs[2] = "\\ELSE";
  TaskSwitch(first);
  EXPECT_EQ(CurrentTaskDos().dirs[2], "\\DATA");
  TaskEnd(t);
  CurrentTaskDos().dirs[2] = "\\";
}

namespace {

// What tail_probe, beside this program, finds in its PSP when started with
// these arguments and, when given, the tail in KV_CMDTAIL.
std::string Probe(std::vector<std::string> args, const char* tail = nullptr) {
  std::string me = ModuleLinuxPath(GetModuleHandle(nullptr));
  std::string probe = me.substr(0, me.rfind('/')) + "/tail_probe";
  args.insert(args.begin(), probe);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(std::string(kCommandTailVariable) + "=", 0) != 0) env.emplace_back(*e);
  if (tail) env.push_back(std::string(kCommandTailVariable) + "=" + tail);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  pid_t pid = 0;
  int err = posix_spawn(&pid, probe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while (err == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (err == 0) waitpid(pid, nullptr, 0);
  return out;
}

std::string TailOf(HANDLE psp) {
  const auto* p = static_cast<const char*>(PtrFromFar(MAKELP(psp, 0), 256));
  return std::string(p + 0x81, static_cast<unsigned char>(p[0x80]));
}

}  // namespace

TEST(CommandTail, AProgramFindsItsLineInItsPsp) {
  EXPECT_EQ(Probe({}), "0 [] CR unset\n");
  EXPECT_EQ(Probe({"/A", "fichier.txt"}), "15 [ /A fichier.txt] CR unset\n");
  EXPECT_EQ(Probe({"\xC3\xA9t\xC3\xA9"}), "4 [ \xE9t\xE9] CR unset\n");  // UTF-8 arguments become ANSI
  // A starter's line as it gave it, blanks and quotes kept, and not handed on.
  EXPECT_EQ(Probe({"ignored"}, "  /X  \"deux mots\" "), "18 [  /X  \"deux mots\" ] CR unset\n");
  EXPECT_EQ(Probe({}, std::string(200, 'a').c_str()), "126 [" + std::string(126, 'a') + "] CR unset\n");
}

TEST(CommandTail, EachTaskHasItsOwnPsp) {
  const HANDLE mine = GetCurrentPDB();
  HTASK t = TaskStart("other", 256);
  const HANDLE its = GetCurrentPDB();
  EXPECT_NE(its, mine);
  EXPECT_EQ(GlobalSize(its), 256u);
  EXPECT_EQ(TailOf(its), "");
  EXPECT_TRUE(SetTaskCommandTail(t, " /B"));
  EXPECT_EQ(TailOf(its), " /B");
  TaskEnd(t);
  EXPECT_EQ(GlobalSize(its), 0u);  // it went with its task
  EXPECT_FALSE(SetTaskCommandTail(t, "x"));
  EXPECT_EQ(GetCurrentPDB(), mine);
}

TEST(Tasks, ErrorModeFollowsTheTaskAndHandleCountsStayInTheSystemsBounds) {
  EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), 0);
  HTASK t = TaskStart("other", 256);
  EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), SEM_NOOPENFILEERRORBOX);  // its starter's
  TaskEnd(t);
  EXPECT_EQ(SetErrorMode(0), SEM_NOOPENFILEERRORBOX);  // the program's own was kept
  for (auto [asked, got] : {std::pair<UINT, UINT>{0, 20}, {20, 20}, {100, 100}, {255, 255}, {1000, 255}})
    EXPECT_EQ(SetHandleCount(asked), got) << asked;
}

TEST(Tasks, TerminateAppEndsATaskOnItsStartersStack) {
  const HTASK first = GetCurrentTask();
  HTASK a = TaskStart("ENDME", 512);
  HTASK b = TaskStart("CALLER", 512);
  const std::size_t boxes = MsgBoxJournal().size();
  TerminateApp(a, NO_UAE_BOX);  // another task
  EXPECT_FALSE(IsTask(a));
  EXPECT_EQ(GetCurrentTask(), b);
  EXPECT_EQ(MsgBoxJournal().size(), boxes);
  TerminateApp(0, UAE_BOX);  // the current one, after the system's box; the call returns here
  EXPECT_FALSE(IsTask(b));
  EXPECT_EQ(GetCurrentTask(), first);
  ASSERT_EQ(MsgBoxJournal().size(), boxes + 1);
  EXPECT_EQ(MsgBoxJournal().back().caption, "Application Error");
  EXPECT_NE(MsgBoxJournal().back().text.find("CALLER"), std::string::npos);
  TerminateApp(b, NO_UAE_BOX);  // no longer a task: nothing happens
  EXPECT_EQ(GetCurrentTask(), first);
}

TEST(Tasks, TerminatingTheProgramsTaskEndsTheProcess) {
  EXPECT_EXIT(TerminateApp(0, NO_UAE_BOX), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        TaskStart("OTHER", 256);
        TASKENTRY te{};
        te.dwSize = sizeof te;
        TaskFirst(&te);
        TerminateApp(te.hTask, NO_UAE_BOX);
      },
      testing::ExitedWithCode(3), "");
}

TEST(Version, Windows31UnlessTheSessionSaysOtherwise) {
  struct Case {
    const char* ini;
    WORD windows, dos;
  } cases[] = {
      {"", 0x0A03, 0x0616},                               // 3.10 on DOS 6.22
      {"[Windows]\nVersion=3.95\n", 0x5F03, 0x0700},      // Windows 95 on DOS 7
      {"[Windows]\nVersion=3.11\n", 0x0B03, 0x0616},
  };
  for (const Case& c : cases) {
    kvtest::FreshSession(c.ini);
    DWORD v = GetVersion();
    EXPECT_EQ(LOWORD(v), c.windows) << c.ini;
    EXPECT_EQ(HIWORD(v), c.dos) << c.ini;
    EXPECT_EQ(w32::GetVersion(), 0xC0000004u) << c.ini;  // the Win32 side sees Windows 95 (4.00) in any session
  }
  kvtest::FreshSession();
}

TEST(FatalExit, PrintsTheTextAndEndsTheProcess) {
  EXPECT_EXIT(FatalAppExit(0, "Fin d'ex\xE9" "cution. Retour au syst\xE8me"), testing::ExitedWithCode(3),
              "Fin d'exécution. Retour au système");
}

TEST(FatalExit, HookSeesTheTextFirst) {
  EXPECT_EXIT(
      {
        SetFatalExitHook([](const char* text) {
          std::fprintf(stderr, "hook:%s", text);
          std::fflush(stderr);
          _exit(7);
        });
        FatalAppExit(0, "stop");
      },
      testing::ExitedWithCode(7), "hook:stop");
}
