/*
 * Looks logical colours up in the table that ColorScheme picks, and picks it anew at each call, so
 * a change of scheme takes effect at the next lookup.
 */
#include "tui/color_maps.h"

int ColorScheme = 1;

const ColorMap& ActiveColorMap() {
  return ColorScheme == 4 ? MonochromeMap : StandardColorMap;
}

int MapForeground(int fg) {
  const ColorMap& m = ActiveColorMap();
  if (fg >= 0 && fg <= 15) return m[fg];
  if (fg >= 128 && fg <= 143) return m[fg - 128] + 128;
  return 255;
}

int MapBackground(int bg) {
  const ColorMap& m = ActiveColorMap();
  if (bg >= 0 && bg <= 7) return m[bg];
  if (bg >= 8 && bg <= 15) return m[bg - 8];
  // Under scheme 4, 131 gives m[3] + 128 = 135.
  if (bg >= 128 && bg <= 135) return m[bg - 128] + 128;
  if (bg >= 136 && bg <= 143) return m[bg - 136];
  return 255;
}

ScreenColors MapColors(int fg, int bg) {
  return {MapForeground(fg), MapBackground(bg)};
}

void StartColorMaps() { ColorScheme = 1; }
