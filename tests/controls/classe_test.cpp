// The input fields' class of a client, "EDIT" and its task's number: two
// clients of one task share it and the last to end unregisters it; a class
// of that name left by a client that ended abnormally is taken back.
#include <gtest/gtest.h>

#include <string>

#include "client.h"
#include "controls/chp_procedures.h"
#include "win/message.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"
#include "win/window.h"

namespace {

using kvtest::Client;

class ClasseSaisie : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::EndAllClients();
    win::MsgBoxClearJournal();
  }
  void TearDown() override { kvtest::EndAllClients(); }

  static std::string Nom(win::HINSTANCE number) {
    char name[16];
    win::wsprintf(name, sizeof name, "EDIT%04X", {number});
    return name;
  }
  // The class's procedure, null when the class is not registered.
  static win::WNDPROC Procedure(win::HINSTANCE number) {
    win::WNDCLASS wc{};
    return win::GetClassInfo(number, Nom(number).c_str(), &wc) ? wc.lpfnWndProc : nullptr;
  }
};

TEST_F(ClasseSaisie, TwoClientsOfOneTaskShareTheClassTheLastEndUnregistersIt) {
  Client a("CLIENTA");
  ASSERT_EQ(a.Register(), 1);
  win::HINSTANCE number = win::TaskInstance(a.task);
  ASSERT_EQ(Procedure(number), &LRUN_TRAITEEDIT);

  // A second block of the same task is a client of its own, of the same number.
  win::HGLOBAL other = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 1024);
  void* data = win::GlobalLock(other);
  ASSERT_EQ(KVINITINSTANCE(data), 1);
  EXPECT_EQ(win::MsgBoxJournal().size(), 0u);
  EXPECT_EQ(Procedure(number), &LRUN_TRAITEEDIT);

  // The first ends: the second still uses the class.
  win::TaskSwitch(a.task);
  EXPECT_EQ(FININSTANCE(a.data), 1);
  EXPECT_EQ(Procedure(number), &LRUN_TRAITEEDIT) << "a live client's class was unregistered";
  EXPECT_EQ(FININSTANCE(data), 1);
  EXPECT_EQ(Procedure(number), nullptr) << "the last client left its class behind";
  EXPECT_EQ(win::MsgBoxJournal().size(), 0u);
  win::GlobalFree(other);
}

win::LRESULT Reste(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) { return win::DefWindowProc(h, m, w, l); }

TEST_F(ClasseSaisie, AClassLeftByADeadClientIsTakenBack) {
  Client a("CLIENTA");
  win::HINSTANCE number = win::TaskInstance(a.task);
  // What a client that ended without its end leaves: the class of its number.
  std::string name = Nom(number);
  win::WNDCLASS left{};
  left.lpfnWndProc = &Reste;
  left.hInstance = number;
  left.lpszClassName = name.c_str();
  ASSERT_TRUE(win::RegisterClass(&left));
  ASSERT_EQ(Procedure(number), &Reste);

  ASSERT_EQ(a.Register(), 1);
  EXPECT_EQ(Procedure(number), &LRUN_TRAITEEDIT);
  EXPECT_EQ(win::MsgBoxJournal().size(), 0u);
  EXPECT_EQ(FININSTANCE(a.data), 1);
  EXPECT_EQ(Procedure(number), nullptr);
}

}  // namespace
