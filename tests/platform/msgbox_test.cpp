#include "win/msgbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace win;

class MsgBox : public testing::Test {
 protected:
  void SetUp() override {
    MsgBoxClearJournal();
    MsgBoxClearScript();
  }
};

TEST_F(MsgBox, UnscriptedBoxesAnswerTheirDefaultButton) {
  struct Case {
    UINT style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBox(0, "t", "c", c.style), c.answer) << c.style;
}

TEST_F(MsgBox, ScriptedAnswersAreTakenInOrderAndJournaled) {
  MsgBoxScript({IDNO, IDCANCEL});
  MsgBoxScript({IDRETRY});
  EXPECT_EQ(MessageBox(5, "Question ?", "Sarbo", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(0, "x", nullptr, MB_YESNO), IDYES);  // CANCEL is no button of YES/NO
  EXPECT_EQ(MessageBox(0, "y", "t", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBox(0, "z", "t", MB_OK), IDOK);
  const auto& j = MsgBoxJournal();
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0].owner, 5);
  EXPECT_EQ(j[0].caption, "Sarbo");
  EXPECT_EQ(j[0].text, "Question ?");
  EXPECT_EQ(j[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(j[1].caption, "");
  EXPECT_EQ(j[1].answer, IDYES);
}

TEST(MsgBoxEnvironment, AnswersFromTheEnvironment) {
  // "threadsafe" runs the test again in a new process, which reads the
  // variable on its first box.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KV_MSGBOX_ANSWERS", "no,2,YES", 1);
        int a = MessageBox(0, "a", "", MB_YESNO);
        int b = MessageBox(0, "b", "", MB_OKCANCEL);
        int c = MessageBox(0, "c", "", MB_YESNO | MB_DEFBUTTON2);
        std::_Exit(a == IDNO && b == IDCANCEL && c == IDYES ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
