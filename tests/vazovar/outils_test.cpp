// The window engine's small tools: the hourglass, the drawing wrappers of
// the 16-bit build, text and picture measures, and a record bound to a
// window made elsewhere.
#include <cstring>
#include <string>

#include "output/img_cache.h"
#include "vazovar/fen.h"
#include "vazovar/fen_outils.h"
#include "vazovar/gdi.h"
#include "vz.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace {

// Every hourglass level is counted, with or without an active window, so
// that the last one's end shows the cursor from before the first; the mouse
// is taken only by an active window of ours, and given back only when taken.
TEST(Outils, HourglassLevelsEndWithTheCursorFromBefore) {
  const win::HCURSOR ibeam = win::LoadCursor(0, win::IDC_IBEAM);
  const win::HCURSOR wait = win::LoadCursor(0, win::IDC_WAIT);
  win::SetCursor(ibeam);
  win::SetActiveWindow(0);
  // A client's start shows the hourglass while it runs, and ends it.
  vz::Client client;
  EXPECT_EQ(win::GetCursor(), ibeam);
  EXPECT_EQ(kv::nFEN_NiveauSablier(), 0);
  ASSERT_EQ(win::GetActiveWindow(), 0);
  EXPECT_EQ(kv::nFEN_Sablier(), 1);
  EXPECT_EQ(win::GetCursor(), wait);
  EXPECT_EQ(win::GetCapture(), 0);
  EXPECT_EQ(kv::nFEN_Sablier(), 2);
  win::SetCursor(ibeam);
  EXPECT_EQ(kv::nFEN_FinSablier(), 1);
  EXPECT_EQ(win::GetCursor(), ibeam) << "an inner level's end leaves the cursor as it is";
  EXPECT_EQ(kv::nFEN_Sablier(), 2);
  EXPECT_EQ(kv::nFEN_FinSablier(), 1);
  EXPECT_EQ(win::GetCursor(), wait);
  EXPECT_EQ(kv::nFEN_FinSablier(), 0);
  EXPECT_EQ(win::GetCursor(), ibeam);
  // Without an open level nothing changes.
  win::SetCursor(wait);
  EXPECT_EQ(kv::nFEN_FinSablier(), 0);
  EXPECT_EQ(kv::nFEN_AnnuleSablier(), 0);
  EXPECT_EQ(win::GetCursor(), wait);

  // An active window of ours takes the mouse until every level has ended.
  win::SetCursor(ibeam);
  const win::HWND ours = win::CreateWindow("STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 20, 0, 0, 0, nullptr);
  ASSERT_GE(kv::nFEN_LieFenetre(ours, 0), 0);
  win::SetActiveWindow(ours);
  ASSERT_EQ(win::GetActiveWindow(), ours);
  kv::nFEN_Sablier();
  EXPECT_EQ(kv::nFEN_Sablier(), 2);
  EXPECT_EQ(win::GetCapture(), ours);
  EXPECT_EQ(kv::nFEN_AnnuleSablier(), 0);
  EXPECT_EQ(win::GetCapture(), 0);
  EXPECT_EQ(win::GetCursor(), ibeam);
  // A window that held the mouse before keeps it.
  const win::HWND other = win::CreateWindow("STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 60, 0, 50, 20, 0, 0, 0, nullptr);
  win::SetCapture(other);
  EXPECT_EQ(kv::nFEN_Sablier(), 1);
  EXPECT_EQ(win::GetCapture(), other);
  EXPECT_EQ(kv::nFEN_FinSablier(), 0);
  EXPECT_EQ(win::GetCapture(), other);
  win::ReleaseCapture();
  win::DestroyWindow(other);
  kv::bFEN_DetruitContexte(kv::pstFEN_ContexteDeHandle(ours));
  win::DestroyWindow(ours);
}

TEST(Outils, DrawingWrappersAnswerThePreviousPointOrSizePacked) {
  const win::HDC dc = win::CreateCompatibleDC(0);
  ASSERT_NE(dc, 0);
  win::MoveTo(dc, 7, -3);
  EXPECT_EQ(kv::lGDI_DeplaceVers(dc, 1, 2), static_cast<std::int32_t>(0xFFFD0007));
  EXPECT_EQ(kv::lGDI_DeplaceVers(dc, 5, 6), 0x00020001);
  kv::vGDI_OrigineFenetre(dc, 40, 30);
  EXPECT_EQ(kv::lGDI_LitOrigineFenetre(dc), 0x001E0028);
  win::SetMapMode(dc, win::MM_ANISOTROPIC);
  kv::lGDI_EtendueFenetre(dc, 100, 200);
  EXPECT_EQ(kv::lGDI_EtendueFenetre(dc, 10, 20), 0x00C80064);
  kv::lGDI_EtendueVue(dc, 50, 60);
  EXPECT_EQ(kv::lGDI_EtendueVue(dc, 1, 1), 0x003C0032);
  EXPECT_EQ(kv::lGDI_OrigineVue(dc, 3, 4), 0);
  EXPECT_EQ(kv::lGDI_OrigineVue(dc, 0, 0), 0x00040003);
  win::DeleteDC(dc);
}

TEST(Outils, MetafileBitsAtAGlobalBlocksStartBecomeAMetafile) {
  const win::HDC meta = win::CreateMetaFile(nullptr);
  win::Rectangle(meta, 1, 1, 10, 10);
  const win::HGLOBAL bits = win::GetMetaFileBits(win::CloseMetaFile(meta));
  auto* start = static_cast<char*>(win::GlobalLock(bits));
  ASSERT_NE(start, nullptr);
  win::GlobalUnlock(bits);
  // Inside the block but past its start: not metafile bits.
  EXPECT_EQ(kv::hGDI_MetaFichier(start + 2), 0);
  const char local[32] = {};
  EXPECT_EQ(kv::hGDI_MetaFichier(local), 0);
  EXPECT_EQ(kv::hGDI_MetaFichier(nullptr), 0);
  // The block becomes the metafile, which plays.
  const win::HMETAFILE mf = kv::hGDI_MetaFichier(start);
  ASSERT_NE(mf, 0);
  const win::HDC dc = win::CreateCompatibleDC(0);
  EXPECT_TRUE(win::PlayMetaFile(dc, mf));
  win::DeleteDC(dc);
  win::DeleteMetaFile(mf);
}

TEST(Outils, AverageWidthIsThatOfItsSampleInTheFont) {
  win::LOGFONT lf{};
  // A normal weight: no overhang added to each single character's extent.
  lf.lfHeight = -16;
  lf.lfWeight = 400;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  const win::HFONT f = win::CreateFontIndirect(&lf);
  const win::HDC dc = win::GetDC(0);
  const win::HGDIOBJ old = win::SelectObject(dc, f);
  int sum = 0;
  for (const char* c = "EEEEWIwi"; *c; ++c) sum += win::LOWORD(win::GetTextExtent(dc, c, 1));
  win::SelectObject(dc, old);
  win::ReleaseDC(0, dc);
  win::DeleteObject(f);
  EXPECT_EQ(kv::nGDI_LargeurMoyenne(&lf), sum);
  win::LOGFONT small = lf;
  small.lfHeight = -8;
  EXPECT_LT(kv::nGDI_LargeurMoyenne(&small), sum);
}

TEST(Outils, StripComponentSizes) {
  struct Case {
    std::int32_t width, height;
    std::uint16_t rows, columns;
    std::uint8_t frame;
    std::int16_t w, h;
  } cases[] = {
      {60, 40, 1, 3, 1, 18, 38},   // three framed components of 20
      {60, 40, 0, 0, 0, 60, 40},   // no rows or columns: the whole picture
      {90, 40, 2, 3, 0, 30, 20},
      {61, 41, 2, 2, 1, 28, 18},   // divisions round down before the frame
  };
  for (const Case& c : cases) {
    kv::IMG_Image d{};
    d.lLargeur = c.width;
    d.lHauteur = c.height;
    d.nLignes = c.rows;
    d.nColonnes = c.columns;
    d.bCadre = c.frame;
    std::int16_t w = -1, h = -1;
    ASSERT_TRUE(kv::bGDI_TailleCellule(&d, &w, &h));
    EXPECT_EQ(w, c.w) << c.width << "/" << c.columns;
    EXPECT_EQ(h, c.h) << c.height << "/" << c.rows;
  }
  std::int16_t w = 5, h = 5;
  EXPECT_FALSE(kv::bGDI_TailleCellule(nullptr, &w, &h));
  EXPECT_EQ(w, 5);
}

TEST(Outils, AWindowMadeElsewhereGetsARecordFoundByItsHandle) {
  vz::Client client;
  const win::HWND outside = win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, 50, 20, 0, 0, 0, nullptr);
  ASSERT_NE(outside, 0);
  // No current record: the answer is the new record's number.
  const std::int16_t first = kv::nFEN_LieFenetre(outside, 0);
  ASSERT_GE(first, 0);
  kv::FEN_Contexte* w = kv::pstFEN_ContexteDeHandle(outside);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nContexte, first);
  EXPECT_EQ(kv::hFEN_HandleContexte(first), outside);
  EXPECT_EQ(w->dwFlags & kv::FEN_EXTERNE, kv::FEN_EXTERNE);
  // With one current, the answer is that one's number; a record bound with
  // the flag is not marked.
  const win::HWND second = win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, 50, 20, 0, 0, 0, nullptr);
  EXPECT_EQ(kv::nFEN_LieFenetre(second, 1), first);
  kv::FEN_Contexte* w2 = kv::pstFEN_ContexteDeHandle(second);
  ASSERT_NE(w2, nullptr);
  EXPECT_NE(w2, w);
  EXPECT_EQ(w2->dwFlags & kv::FEN_EXTERNE, 0u);
  EXPECT_EQ(kv::nFEN_NumeroCourant(), w2->nContexte);
  // The window made elsewhere outlives its record; the other goes with it.
  kv::bFEN_DetruitContexte(w2);
  kv::bFEN_DetruitContexte(w);
  EXPECT_FALSE(win::IsWindow(second));
  EXPECT_TRUE(win::IsWindow(outside));
  EXPECT_EQ(kv::pstFEN_ContexteDeHandle(outside), nullptr);
  win::DestroyWindow(outside);
}

}  // namespace
