// Message boxes, entry binding and the clipboard services.
#include <gtest/gtest.h>

#include <cstring>

#include "core/mem.h"
#include "core/pump.h"
#include "win/clipboard.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/message.h"
#include "win/task.h"
#include "win/window.h"

namespace {

// Drives the small services around the message loop: boxes with scripted answers, the pump and its
// suspension, the topmost band, binding of library entries, clipboard copies and a large block
// copy. Suspension stays in force between calls, so each test that suspends the pump releases it
// again.
TEST(Pump, ABoxWithoutARuntimeWindowIsTaskModalAndHasNoOwner) {
  win::MsgBoxClearJournal();
  // The answer is queued beforehand, so the box returns at once without a user.
  win::MsgBoxScript({win::IDNO});
  EXPECT_EQ(kv::nUTI_BoiteMessage("texte", "titre", win::MB_YESNO), win::IDNO);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].owner, 0);
  EXPECT_EQ(win::MsgBoxJournal()[0].style, win::MB_YESNO | win::MB_TASKMODAL);
  kv::vUTI_SuspendPompe(1);
  EXPECT_EQ(kv::bUTI_TraiteMessages(), 0);
  kv::vUTI_SuspendPompe(0);
}

// The pump empties the task's queue unless suspended; a window goes in and
// out of the topmost band.
TEST(Pump, MessagesWaitingAreDispatchedAndTheTopmostBand) {
  win::HWND h = win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(h, 0);
  win::PostMessage(h, win::WM_NULL, 0, 0);
  kv::vUTI_SuspendPompe(1);
  kv::bUTI_TraiteMessages();
  win::MSG m;
  // The look leaves the message in the queue; removing it here would make the later check that the
  // pump emptied it pass for the wrong reason.
  EXPECT_TRUE(win::PeekMessage(&m, h, 0, 0, win::PM_NOREMOVE));
  kv::vUTI_SuspendPompe(0);
  kv::bUTI_TraiteMessages();
  EXPECT_FALSE(win::PeekMessage(&m, h, 0, 0, win::PM_NOREMOVE));
  EXPECT_TRUE(kv::bUTI_PremierPlan(h, 1));
  EXPECT_NE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
  EXPECT_TRUE(kv::bUTI_PremierPlan(h, 0));
  EXPECT_EQ(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
  win::DestroyWindow(h);
}

TEST(Pump, BindingStopsAtTheFirstMissingName) {
  win::HINSTANCE lib = win::LoadLibrary("KVEXE416");
  ASSERT_GE(lib, 32);
  void* first = nullptr;
  void* second = nullptr;
  void* third = nullptr;
  // KVCALLP exists in the library, so its pointer staying null proves that binding stopped at the
  // unknown name. Entries bound before that point stay bound.
  const kv::UTI_Liaison rows[] = {{"KVCALLC", &first}, {"PASDENOM", &second}, {"KVCALLP", &third}};
  EXPECT_FALSE(kv::bUTI_LieFonctions(lib, rows, 3));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(third, nullptr);
  const kv::UTI_Liaison all[] = {{"KVCALLC", &first}, {"KVCALLP", &third}};
  EXPECT_TRUE(kv::bUTI_LieFonctions(lib, all, 2));
  EXPECT_EQ(third, win::GetProcAddress(lib, "KVCALLP"));
  win::FreeLibrary(lib);
}

TEST(Pump, ClipboardRoundTripAndAFormatWithoutData) {
  const char text[] = "Bonjour";
  ASSERT_TRUE(kv::bUTI_EcritPressePapier(win::CF_TEXT, text, sizeof text));
  std::uint32_t size = 0;
  void* copy = kv::pUTI_LitPressePapier(win::CF_TEXT, &size);
  ASSERT_NE(copy, nullptr);
  // The size includes the closing zero: eight bytes for seven letters.
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(static_cast<char*>(copy), "Bonjour");
  // The data returned is a copy that belongs to the caller, who must free it.
  EXPECT_TRUE(kv::bMEM_Libere(copy));

  EXPECT_EQ(kv::pUTI_LitPressePapier(win::CF_DIB, &size), nullptr);
  // Announced without data (delayed rendering): null, and the clipboard closed.
  ASSERT_TRUE(win::OpenClipboard(0));
  win::SetClipboardData(win::CF_OEMTEXT, 0);
  win::CloseClipboard();
  if (win::IsClipboardFormatAvailable(win::CF_OEMTEXT)) {
    EXPECT_EQ(kv::pUTI_LitPressePapier(win::CF_OEMTEXT, &size), nullptr);
  }
  // The opening succeeds only if the failed read above closed the clipboard on its way out.
  EXPECT_TRUE(win::OpenClipboard(0)) << "left closed";
  win::EmptyClipboard();
  win::CloseClipboard();
}

TEST(Pump, HugeCopy) {
  std::vector<char> a(200000, 'a'), b(200000, 'b');
  // 150,000 bytes is more than two 64 KB segments. The last byte copied is at 149999, and the next
  // one must keep its old value.
  kv::vUTI_CopieEnorme(b.data(), a.data(), 150000);
  EXPECT_EQ(b[149999], 'a');
  EXPECT_EQ(b[150000], 'b');
}

}  // namespace
