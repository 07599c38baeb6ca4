#include "platform/render/font_text_painter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/font/layout.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

namespace vitrine::render {

namespace {

// Underlines and other solid quads sample the middle of a small opaque block kept in the
// atlas under a key no glyph has (pixel size 0 is never rasterized).
constexpr font::GlyphKey kSolidKey{font::FaceStyle::Regular, 0xFFFFFFFFu, 0};
constexpr int kSolidSide = 3;

font::LayoutOptions OptionsFor(const ui::TextGraphic& label, const Rect& rect, float scale) {
  font::LayoutOptions o;
  o.boxWidth = rect.width / scale;
  o.boxHeight = rect.height / scale;
  o.maxWidth = label.wrap ? o.boxWidth : 0;
  o.horizontalAlign = label.horizontalAlign;
  o.verticalAlign = label.verticalAlign;
  return o;
}

Color Clamped(Color c) {
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
          std::clamp(c.a, 0.0f, 1.0f)};
}

bool Usable(const Rect& rect, float scale) {
  return scale > 0 && std::isfinite(scale) && std::isfinite(rect.x) && std::isfinite(rect.y) &&
         std::isfinite(rect.width) && std::isfinite(rect.height);
}

}  // namespace

FontTextPainter::FontTextPainter(std::shared_ptr<font::FontSet> fonts, int atlasSize, int atlasMaxSize)
    : fonts_(std::move(fonts)), atlas_(atlasSize, atlasMaxSize), texture_(std::make_shared<Texture>()) {
  assert(fonts_ && "FontTextPainter: needs fonts (MakeTextPainter gives the placeholder without them)");
  texture_->name = "glyph atlas";
}

namespace {

bool Identity(const Matrix4x4& m) {
  static const Matrix4x4 identity;
  return std::equal(std::begin(m.m), std::end(m.m), std::begin(identity.m));
}

// The lines of a layout (in a box whose top edge is at `top` on screen, y up) that reach into
// the screen rows [low, high].
std::pair<std::size_t, std::size_t> VisibleLines(const font::TextLayout& layout, float top, float scale,
                                                 const std::optional<Rect>& visible) {
  if (!visible) return {0, layout.lines.size()};
  // A line's glyphs may reach past its box (accents, tall fallback glyphs): half a line of slack.
  auto below = [&](const font::LineBox& l, float y) { return top - (l.top + l.height * 1.5f) * scale > y; };
  auto above = [&](float y, const font::LineBox& l) { return top - (l.top - l.height * 0.5f) * scale < y; };
  float high = visible->y + visible->height, low = visible->y;
  // Lines go down the screen: their tops grow with the index.
  auto first = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                    [&](const font::LineBox& l) { return below(l, high); });
  auto last = std::partition_point(first, layout.lines.end(), [&](const font::LineBox& l) { return !above(low, l); });
  return {std::size_t(first - layout.lines.begin()), std::size_t(last - layout.lines.begin())};
}

}  // namespace

FontTextPainter::Prepared& FontTextPainter::Prepare(const ui::TextGraphic& label, const Rect& rect, float scale) {
  Prepared& p = prepared_[&label];
  std::uint64_t version = label.RunsVersion();
  // A layout is placed from its box's top-left corner: moving the box (scrolling) keeps it.
  const std::uint64_t revision = fonts_->Revision();
  if (p.runsVersion != version || p.fontsRevision != revision || !(p.scale == scale) || !(p.rect.width == rect.width) ||
      !(p.rect.height == rect.height) || p.wrap != label.wrap ||
      p.horizontalAlign != label.horizontalAlign || p.verticalAlign != label.verticalAlign) {
    p.layout = font::LayoutText(*fonts_, label.Runs(), OptionsFor(label, rect, scale));
    ++layouts_;
    p.runsVersion = version;
    p.fontsRevision = revision;
    p.rect = rect;
    p.scale = scale;
    p.wrap = label.wrap;
    p.horizontalAlign = label.horizontalAlign;
    p.verticalAlign = label.verticalAlign;
  }
  p.frame = frame_;
  return p;
}

void FontTextPainter::BeginFrame(const std::vector<ui::DrawItem>& items) {
  clearedThisFrame_ = false;
  ++frame_;
  if (atlas_.Full()) {
    atlas_.Clear();
    ++refills_;
  }
  bool room = true;
  for (const ui::DrawItem& item : items) {
    auto* label = dynamic_cast<const ui::TextGraphic*>(item.graphic);
    if (!label || item.color.a <= 0 || (item.handle.IsSet() && !item.handle.Get())) continue;
    if (!Usable(item.screenRect, item.scale)) continue;
    Prepared& p = Prepare(*label, item.screenRect, item.scale);
    p.visible = item.clip && Identity(item.transform) ? item.clip : std::nullopt;
    if (!room) continue;  // the labels left get their glyphs when they are painted
    auto [first, last] = VisibleLines(p.layout, item.screenRect.y + item.screenRect.height, item.scale, p.visible);
    for (std::size_t l = first; l < last && room; ++l) {
      const font::LineBox& line = p.layout.lines[l];
      for (std::uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
        const font::PlacedGlyph& pg = p.layout.glyphs[g];
        if (!atlas_.Find(*fonts_, {pg.style, pg.glyph, font::PixelSize(pg.size * item.scale), pg.face})) {
          room = false;
          break;
        }
      }
    }
    if (room && !p.layout.underlines.empty()) Solid();
    if (atlas_.Full()) room = false;
  }
  // Labels no longer drawn let go of their layouts.
  std::erase_if(prepared_, [&](const auto& entry) { return entry.second.frame != frame_; });
}

const font::AtlasGlyph* FontTextPainter::Solid() {
  static const font::GlyphBitmap block = [] {
    font::GlyphBitmap b;
    b.width = b.height = kSolidSide;
    b.coverage.assign(kSolidSide * kSolidSide, 255);
    return b;
  }();
  return atlas_.Add(kSolidKey, block);
}

std::shared_ptr<const Texture> FontTextPainter::AtlasTexture() {
  if (copied_ != atlas_.Version()) {
    // Coverage in every channel; the renderer reads red.
    const std::vector<std::uint8_t>& coverage = atlas_.Pixels();
    std::vector<std::uint8_t> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) std::fill_n(rgba.begin() + std::ptrdiff_t(i * 4), 4, coverage[i]);
    texture_->SetPixels(atlas_.Width(), atlas_.Height(), std::move(rgba));
    copied_ = atlas_.Version();
  }
  return texture_;
}

TextPicture FontTextPainter::Paint(const ui::TextGraphic& label, const Rect& rect, float scale, Color color) {
  TextPicture out;
  if (!Usable(rect, scale)) return out;
  if (!PaintOnce(label, rect, scale, color, out) && !clearedThisFrame_) {
    // Out of room: start the atlas afresh and paint this label again. Labels drawn before in
    // this frame were handed to GL with the atlas as it was, so they are not affected.
    clearedThisFrame_ = true;
    atlas_.Clear();
    ++refills_;
    out = {};
    PaintOnce(label, rect, scale, color, out);
  }
  out.atlas = AtlasTexture();
  return out;
}

// Fills `out` with the label's quads; false when a glyph did not fit in the atlas.
bool FontTextPainter::PaintOnce(const ui::TextGraphic& label, const Rect& rect, float scale, Color color,
                                TextPicture& out) {
  const Prepared& prepared = Prepare(label, rect, scale);
  const font::TextLayout& layout = prepared.layout;
  // The item's colour is the label's colour times the tint, its alpha times the groups' alpha;
  // the runs carry the label's colour already, so only the tint and the groups' alpha are
  // taken from it. An item with no alpha is never painted, so the division is safe.
  Color tint = label.Tint();
  float shown = label.color.a * tint.a;
  float groupAlpha = shown > 0 ? color.a / shown : 0;
  auto colorOf = [&](Color run) {
    Color c{run.r * tint.r, run.g * tint.g, run.b * tint.b, run.a * tint.a * groupAlpha};
    return Clamped(c);
  };

  // Atlas places first, in pixels: the atlas may grow while the label's glyphs are added,
  // which keeps every place but changes the texture coordinates.
  struct Pending {
    Rect screen;
    int x, y, width, height;
    Color color;
  };
  std::vector<Pending> pending;
  pending.reserve(layout.glyphs.size() + layout.underlines.size());
  bool fitted = true;
  const float top = rect.y + rect.height;  // the box's top edge on screen (y up)
  auto [firstLine, lastLine] = VisibleLines(layout, top, scale, prepared.visible);
  std::size_t firstGlyph = firstLine < lastLine ? layout.lines[firstLine].firstGlyph : 0;
  std::size_t lastGlyph = firstLine < lastLine ? std::size_t(layout.lines[lastLine - 1].firstGlyph) +
                                                     layout.lines[lastLine - 1].glyphCount
                                               : 0;
  for (std::size_t gi = firstGlyph; gi < lastGlyph; ++gi) {
    const font::PlacedGlyph& g = layout.glyphs[gi];
    float pixels = g.size * scale;
    font::GlyphKey key{g.style, g.glyph, font::PixelSize(pixels), g.face};
    const font::AtlasGlyph* a = atlas_.Find(*fonts_, key);
    if (!a) {
      fitted = false;
      continue;
    }
    if (a->width <= 0 || a->height <= 0) continue;
    // Texel for pixel unless the bitmap was capped below the size drawn.
    float k = pixels > float(key.pixelSize) + 0.5f ? pixels / float(key.pixelSize) : 1.0f;
    float penX = std::round(rect.x + g.origin.x * scale);
    float baseline = std::round(top - g.origin.y * scale);
    float left = penX + float(a->left) * k;
    float upper = baseline + float(a->top) * k;
    float w = float(a->width) * k, h = float(a->height) * k;
    pending.push_back({{left, upper - h, w, h}, a->x, a->y, a->width, a->height, colorOf(g.color)});
  }
  if (!layout.underlines.empty()) {
    if (const font::AtlasGlyph* solid = Solid()) {
      // Underlines come line by line, down the box: only those of the lines drawn.
      auto firstSpan = layout.underlines.begin(), lastSpan = layout.underlines.end();
      if (!prepared.visible) {
        // Unclipped: every one.
      } else if (firstLine < lastLine) {
        const font::LineBox& upper = layout.lines[firstLine];
        const font::LineBox& lower = layout.lines[lastLine - 1];
        firstSpan = std::partition_point(firstSpan, lastSpan, [&](const font::UnderlineSpan& u) { return u.y < upper.top; });
        lastSpan = std::partition_point(firstSpan, lastSpan,
                                        [&](const font::UnderlineSpan& u) { return u.y < lower.top + lower.height; });
      } else {
        firstSpan = lastSpan;
      }
      for (auto span = firstSpan; span != lastSpan; ++span) {
        const font::UnderlineSpan& u = *span;
        float thickness = std::max(1.0f, std::round(u.thickness * scale));
        float middle = top - u.y * scale;
        float lower = std::round(middle - thickness / 2);
        float left = std::round(rect.x + u.x * scale);
        float right = std::round(rect.x + (u.x + u.width) * scale);
        if (right <= left) continue;
        // A zero-sized patch in the middle of the solid block: every sample is fully covered.
        pending.push_back({{left, lower, right - left, thickness}, solid->x + kSolidSide / 2, solid->y + kSolidSide / 2,
                           0, 0, colorOf(u.color)});
      }
    } else {
      fitted = false;
    }
  }

  float W = float(atlas_.Width()), H = float(atlas_.Height());
  out.quads.reserve(pending.size());
  for (const Pending& p : pending) {
    Rect uv = p.width > 0 ? Rect{float(p.x) / W, float(p.y) / H, float(p.width) / W, float(p.height) / H}
                          : Rect{(float(p.x) + 0.5f) / W, (float(p.y) + 0.5f) / H, 0, 0};
    out.quads.push_back({p.screen, uv, p.color});
  }
  return fitted;
}

Rect FontTextPainter::Caret(const ui::TextGraphic& label, const Rect& rect, float scale, std::size_t offset) {
  if (!Usable(rect, scale)) return {};
  // The caret sits in the first line of a one-line field; an empty text still has a line,
  // aligned as text would be, as tall as the label's size.
  const std::vector<ui::TextRun>& runs = label.Runs();
  font::TextLayout empty;
  const font::TextLayout* layout = &empty;
  if (runs.empty()) {
    std::vector<ui::TextRun> line{ui::TextRun{"", false, false, false, label.color, label.fontSize}};
    empty = font::LayoutText(*fonts_, line, OptionsFor(label, rect, scale));
  } else {
    layout = &Prepare(label, rect, scale).layout;
  }
  if (layout->lines.empty()) return {};
  const font::LineBox& line = layout->lines.front();
  float x = runs.empty() ? line.x : font::CaretX(*layout, runs, offset);
  float width = std::max(1.0f, std::round(scale * 2));
  float left = std::round(rect.x + x * scale);
  float height = line.height * scale;
  float bottom = rect.y + rect.height - (line.top + line.height) * scale;
  return {left, bottom, width, height};
}

std::unique_ptr<TextPainter> MakeTextPainter(std::shared_ptr<font::FontSet> fonts) {
  if (!fonts) return std::make_unique<PlaceholderTextPainter>();
  return std::make_unique<FontTextPainter>(std::move(fonts));
}

}  // namespace vitrine::render
