#pragma once
// Comparing a rendered picture with a kept reference, with a tolerance for rasteriser noise.
//
// A pixel counts as different when a colour channel is off by more than the channel
// tolerance (llvmpipe's rounding and edge coverage stay well inside it). Two figures come out:
// the share of all pixels that differ, and the share in the worst square tile. The first
// catches a missing object; the second a missing label, whose few hundred pixels are far
// below any share of a whole screen but fill the tiles they sit in.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/offscreen.h"

namespace vitrine::testing {

struct PictureDifference {
  double share = 1;      // of all pixels
  double worstTile = 1;  // of the pixels of the worst tile
};

inline constexpr int kChannelTolerance = 40;
inline constexpr int kTileSide = 16;
inline constexpr double kDifferentShare = 0.01;
inline constexpr double kTileShare = 0.1;

// A rectangle of a picture in pixels, from the top-left corner.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Pixels inside any of `ignored` are not compared (what depends on real time, such as how far a
// clip had played when it was paused).
inline PictureDifference ComparePictures(const render::Picture& a, const render::Picture& b,
                                         const std::vector<PixelRect>& ignored = {}) {
  PictureDifference d;
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.width <= 0) return d;
  int tilesX = (a.width + kTileSide - 1) / kTileSide, tilesY = (a.height + kTileSide - 1) / kTileSide;
  std::vector<int> tiles(std::size_t(tilesX) * std::size_t(tilesY), 0);
  std::size_t different = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (std::any_of(ignored.begin(), ignored.end(), [&](const PixelRect& r) { return r.Contains(x, y); })) continue;
      std::size_t i = (std::size_t(y) * std::size_t(a.width) + std::size_t(x)) * 4;
      for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > kChannelTolerance) {
          ++different;
          ++tiles[std::size_t(y / kTileSide) * std::size_t(tilesX) + std::size_t(x / kTileSide)];
          break;
        }
    }
  d.share = double(different) / (double(a.width) * double(a.height));
  d.worstTile = double(*std::max_element(tiles.begin(), tiles.end())) / double(kTileSide * kTileSide);
  return d;
}

// Whether a picture of the user interface matches: both figures within their bounds.
inline bool SameScreen(const PictureDifference& d) { return d.share <= kDifferentShare && d.worstTile <= kTileShare; }

// With VITRINE_UPDATE_REFERENCES set, the new picture becomes the reference.
inline bool UpdatingReferences() { return std::getenv("VITRINE_UPDATE_REFERENCES") != nullptr; }

// Keeps a picture that failed its comparison in the temporary folder, for a look; its path.
inline std::filesystem::path KeepForInspection(const render::Picture& p, const std::string& name) {
  std::filesystem::path keep = std::filesystem::temp_directory_path() / ("vitrine-reference-" + name + ".png");
  (void)render::WritePng(keep, p);  // a failure shows as a missing file at the path given
  return keep;
}

}  // namespace vitrine::testing
