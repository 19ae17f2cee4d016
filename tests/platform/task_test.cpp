#include "win/task.h"

#include <gtest/gtest.h>

#include <vector>

#include "win/memory.h"

using namespace win;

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

TEST(Version, FollowsTheSessionSetting) {
  DWORD v = GetVersion();
  EXPECT_EQ(LOWORD(v) & 0xFF, 3);
  EXPECT_EQ(LOWORD(v) >> 8, 95);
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
