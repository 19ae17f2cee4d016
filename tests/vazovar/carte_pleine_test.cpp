// A window opened while the process's window-handle map is full: its
// creation fails and the opening says so, rather than showing a window no
// event would ever reach; once rows are free again the same opening works.
#include <vector>

#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

TEST(CartePleine, AWindowOpenedWhileTheHandleMapIsFullIsNotCreated) {
  vz::Application();
  vz::Client client;
  win::MsgBoxClearJournal();
  auto used = [](win::HWND h) {
    win::SegmentGuard guard(KvSegment());
    return kv::pstFEN_RecordDeHandle(h) != nullptr;
  };
  std::vector<win::HWND> added;
  for (win::HWND h = 0x8000; kv::nFEN_NbHandles() < 8191; ++h) {
    if (used(h)) continue;
    ASSERT_TRUE(kv::bFEN_AjouteHandle(h, KvSegment().CurrentSelector(), &client));
    added.push_back(h);
  }
  const kvhost::Reponse refused = client.Send("OUVRE,FICHE.KVW");
  const std::size_t boxes = win::MsgBoxJournal().size();
  for (win::HWND h : added) kv::bFEN_RetireHandle(h);

  EXPECT_NE(refused.code, 3) << refused.text;
  EXPECT_EQ(kv::pstFEN_ChercheFenetre("FICHE"), nullptr);
  EXPECT_EQ(win::FindWindow(nullptr, "Fiche client"), 0);
  EXPECT_GE(boxes, 1u);
  // The map has room again: the same opening shows its window.
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  kv::FEN_Contexte* fiche = kv::pstFEN_ChercheFenetre("FICHE");
  ASSERT_NE(fiche, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(fiche->hFenetre));
  client.Send("FERME,/F:FICHE");
}

}  // namespace
