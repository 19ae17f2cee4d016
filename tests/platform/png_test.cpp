// PNG files of surfaces: round trip, parts, damaged files, comparison, goldens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/png.h"
#include "support.h"

using namespace win::gfx;

namespace {

Surface Pattern(int w, int h) {
  Surface s = MakeSurface(w, h, 24, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s.Row(y)[x] = static_cast<std::uint32_t>(((x * 37) & 0xFF) << 16 | ((y * 11) & 0xFF) << 8 | (x ^ y));
  }
  return s;
}

TEST(Png, RoundTripWholeAndPart) {
  kvtest::TempDir dir;
  Surface s = Pattern(19, 7);
  ASSERT_TRUE(png::Save(s, dir.path() + "/a.png"));
  Surface back;
  ASSERT_TRUE(png::Load(dir.path() + "/a.png", &back));
  EXPECT_EQ(back.width, 19);
  EXPECT_EQ(back.height, 7);
  EXPECT_EQ(back.pixels, s.pixels);

  Rect32 part{15, 5, 40, 40};  // clipped to 4x2
  ASSERT_TRUE(png::Save(s, dir.path() + "/b.png", &part));
  ASSERT_TRUE(png::Load(dir.path() + "/b.png", &back));
  ASSERT_EQ(back.width, 4);
  ASSERT_EQ(back.height, 2);
  EXPECT_EQ(back.Row(1)[3], s.Row(6)[18]);
  Rect32 outside{30, 30, 40, 40};
  EXPECT_FALSE(png::Save(s, dir.path() + "/c.png", &outside));
  EXPECT_FALSE(png::Save(s, dir.path() + "/no/such/folder.png"));
}

TEST(Png, DamagedFilesAreRefused) {
  kvtest::TempDir dir;
  Surface s = Pattern(8, 8);
  ASSERT_TRUE(png::Save(s, dir.path() + "/a.png"));
  std::string bytes = kvtest::ReadFile(dir.path() + "/a.png");
  Surface out = Pattern(2, 2);
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{30}, bytes.size() - 13}) {
    kvtest::WriteFile(dir.path() + "/cut.png", bytes.substr(0, cut));
    EXPECT_FALSE(png::Load(dir.path() + "/cut.png", &out)) << "cut at " << cut;
  }
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x5A;  // a bad checksum or bad data
  kvtest::WriteFile(dir.path() + "/flip.png", flipped);
  EXPECT_FALSE(png::Load(dir.path() + "/flip.png", &out));
  EXPECT_FALSE(png::Load(dir.path() + "/missing.png", &out));
  EXPECT_EQ(out.width, 2) << "a failed load leaves the surface";
}

TEST(Png, CompareWithTolerance) {
  Surface a = Pattern(10, 10);
  Surface b = a;
  b.Row(2)[3] += 2;          // blue +2
  b.Row(7)[8] ^= 0x00400000;  // red off by 64
  b.Row(4)[1] ^= 0x00001000;  // green off by 16
  png::Difference d = png::Compare(a, b, 2);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.pixels, 2);
  EXPECT_EQ(d.worst, 64);
  EXPECT_EQ(d.bounds, (Rect32{1, 4, 9, 8}));
  EXPECT_EQ(png::Compare(a, b, 64).pixels, 0);
  EXPECT_EQ(png::Compare(a, a, 0).pixels, 0);
  EXPECT_FALSE(png::Compare(a, Pattern(10, 9), 0).sameSize);
}

TEST(Png, GoldenCheckWritesTheActualPicture) {
  const char* was = std::getenv("KV_UPDATE_GOLDENS");
  const std::string saved = was ? was : "";
  unsetenv("KV_UPDATE_GOLDENS");
  kvtest::TempDir dir;
  const std::string golden = dir.path() + "/g.png";
  Surface s = Pattern(6, 6);
  std::string why = png::CheckGolden(s, golden);
  EXPECT_NE(why.find("no golden"), std::string::npos) << why;
  EXPECT_FALSE(kvtest::ReadFile(dir.path() + "/g.actual.png").empty());

  setenv("KV_UPDATE_GOLDENS", "1", 1);
  EXPECT_EQ(png::CheckGolden(s, golden), "");
  unsetenv("KV_UPDATE_GOLDENS");
  EXPECT_EQ(png::CheckGolden(s, golden), "");
  EXPECT_TRUE(kvtest::ReadFile(dir.path() + "/g.actual.png").empty()) << "a match removes the old actual picture";

  s.Row(0)[0] ^= 0xFFFFFF;
  EXPECT_EQ(png::CheckGolden(s, golden, 2, 1), "");
  why = png::CheckGolden(s, golden);
  EXPECT_NE(why.find("1 pixels differ"), std::string::npos) << why;
  EXPECT_NE(png::CheckGolden(Pattern(5, 6), golden).find("size"), std::string::npos);
  if (was) setenv("KV_UPDATE_GOLDENS", saved.c_str(), 1);
}

}  // namespace
