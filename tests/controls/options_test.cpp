// The layout of a selector's options: columns filled one after the other,
// a width given beyond the need shared by the columns, never more columns
// than the options fill.
#include <gtest/gtest.h>

#include <vector>

#include "controls/chp_selecteur.h"

namespace {

struct Cas {
  std::int16_t columns, surplus;
  std::vector<std::int16_t> widths;
  std::vector<std::int16_t> x, y;  // each option's place
  std::int16_t width, height;      // the area's
};

TEST(DispositionOptions, ColumnsFillInTurnAndShareTheWidthGiven) {
  // Buttons are 13 + 4 + label + 2 wide and 15 high; 12 between columns.
  const Cas cases[] = {
      {1, 0, {30, 50, 20}, {0, 0, 0}, {0, 15, 30}, 69, 45},
      {2, 0, {30, 50, 20, 40, 10}, {0, 0, 0, 81, 81}, {0, 15, 30, 0, 15}, 140, 45},
      {2, 20, {30, 50, 20, 40, 10}, {0, 0, 0, 91, 91}, {0, 15, 30, 0, 15}, 160, 45},
      // Four columns asked for five options: three of two rows suffice.
      {4, 0, {10, 10, 10, 10, 10}, {0, 0, 41, 41, 82}, {0, 15, 0, 15, 0}, 111, 30},
      {0, 0, {10}, {0}, {0}, 29, 15},
  };
  for (const Cas& c : cases) {
    kv::CHP_DescSelecteur d{};
    d.nColonnes = c.columns;
    d.nSurplus = c.surplus;
    d.nMarque = 13;
    d.nEcart = 4;
    d.nEcartColonnes = 12;
    auto n = static_cast<std::int16_t>(c.widths.size());
    std::vector<kv::CHP_PlaceOption> places(c.widths.size());
    std::int16_t w = 0, h = 0;
    kv::vCHP_DisposeOptions(&d, c.widths.data(), n, 13, places.data(), &w, &h);
    for (std::int16_t i = 0; i < n; ++i) {
      EXPECT_EQ(places[i].nX, c.x[i]) << c.columns << " columns, option " << i;
      EXPECT_EQ(places[i].nY, c.y[i]) << c.columns << " columns, option " << i;
      EXPECT_EQ(places[i].nLargeur, c.widths[i] + 19);
    }
    EXPECT_EQ(w, c.width) << c.columns << " columns";
    EXPECT_EQ(h, c.height) << c.columns << " columns";
  }
}

}  // namespace
