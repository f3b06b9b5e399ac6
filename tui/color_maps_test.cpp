/*
 * Checks colour lookup against fixed tables of inputs and results under both schemes. The tests
 * write the global ColorScheme directly, then call the mapping functions; the fixture puts the
 * scheme back to 1 before each test, so none inherits scheme 4 from the one before.
 */
#include "tui/color_maps.h"

#include <gtest/gtest.h>

namespace {

class ColorMapsTest : public testing::Test {
 protected:
  void SetUp() override { StartColorMaps(); }
};

TEST_F(ColorMapsTest, MapColorsRanges) {
  struct Case {
    int scheme, fg, bg, mapped_fg, mapped_bg;
  } cases[] = {
      {1, 0, 0, 0, 0},       {1, 15, 7, 15, 7},     {1, 9, 9, 9, 1},
      {1, 14, 15, 14, 7},    {1, 128, 128, 128, 128},
      {1, 143, 135, 143, 135},
      {1, 7, 136, 7, 0},     {1, 7, 143, 7, 7},     // 136..143: no blink
      {1, 16, 16, 255, 255}, {1, 127, 127, 255, 255},
      {1, 144, 144, 255, 255}, {1, -1, -1, 255, 255},
      {4, 15, 1, 10, 0},     {4, 4, 0, 9, 0},       {4, 3, 3, 7, 7},
      {4, 14, 4, 7, 9},      {4, 12, 12, 0, 9},     {4, 143, 131, 138, 135},
      {4, 11, 139, 0, 7},
  };
  for (const Case& c : cases) {
    ColorScheme = c.scheme;
    ScreenColors got = MapColors(c.fg, c.bg);
    EXPECT_EQ(got.fg, c.mapped_fg) << c.scheme << ": " << c.fg;
    EXPECT_EQ(got.bg, c.mapped_bg) << c.scheme << ": " << c.bg;
    EXPECT_EQ(MapForeground(c.fg), c.mapped_fg);
    EXPECT_EQ(MapBackground(c.bg), c.mapped_bg);
  }
}

// Windows store mapped colours and the writers map them again.
TEST_F(ColorMapsTest, MappingTwiceIsMappingOnce) {
  for (int scheme : {1, 4}) {
    ColorScheme = scheme;
    // Under scheme 4, 4 gives 9 and 9 gives 9; with blink, 132 gives 137 both times.
    for (int v = 0; v < 16; ++v) {
      EXPECT_EQ(MapForeground(MapForeground(v)), MapForeground(v)) << v;
      EXPECT_EQ(MapForeground(MapForeground(v + 128)), MapForeground(v + 128));
    }
  }
}

TEST_F(ColorMapsTest, StartUpIsTheColourScheme) {
  ColorScheme = 4;
  StartColorMaps();
  EXPECT_EQ(ColorScheme, 1);
  // Comparing addresses shows that the table itself is returned by reference, not a copy with
  // equal contents.
  EXPECT_EQ(&ActiveColorMap(), &StandardColorMap);
}

}  // namespace
