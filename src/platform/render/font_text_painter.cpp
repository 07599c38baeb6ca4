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

void FontTextPainter::BeginFrame(const std::vector<ui::DrawItem>& items) {
  clearedThisFrame_ = false;
  prepared_.clear();
  if (atlas_.Full()) {
    atlas_.Clear();
    ++refills_;
  }
  for (const ui::DrawItem& item : items) {
    auto* label = dynamic_cast<const ui::TextGraphic*>(item.graphic);
    if (!label || item.color.a <= 0 || (item.handle.IsSet() && !item.handle.Get())) continue;
    if (!Usable(item.screenRect, item.scale)) continue;
    Prepared p{item.screenRect, item.scale, font::LayoutText(*fonts_, label->Runs(), OptionsFor(*label, item.screenRect, item.scale))};
    for (const font::PlacedGlyph& g : p.layout.glyphs)
      if (!atlas_.Find(*fonts_, {g.style, g.glyph, font::PixelSize(g.size * item.scale)})) break;
    if (!p.layout.underlines.empty()) Solid();
    prepared_[label] = std::move(p);
    if (atlas_.Full()) break;  // the labels left are laid out when they are painted
  }
}

font::TextLayout FontTextPainter::Layout(const ui::TextGraphic& label, const Rect& rect, float scale) {
  auto it = prepared_.find(&label);
  if (it != prepared_.end() && it->second.scale == scale && it->second.rect.x == rect.x && it->second.rect.y == rect.y &&
      it->second.rect.width == rect.width && it->second.rect.height == rect.height) {
    font::TextLayout layout = std::move(it->second.layout);
    prepared_.erase(it);
    return layout;
  }
  return font::LayoutText(*fonts_, label.Runs(), OptionsFor(label, rect, scale));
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
  font::TextLayout layout = Layout(label, rect, scale);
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
  for (const font::PlacedGlyph& g : layout.glyphs) {
    float pixels = g.size * scale;
    font::GlyphKey key{g.style, g.glyph, font::PixelSize(pixels)};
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
      for (const font::UnderlineSpan& u : layout.underlines) {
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
  std::vector<ui::TextRun> runs = label.Runs();
  if (runs.empty()) runs.push_back(ui::TextRun{"", false, false, false, label.color, label.fontSize});
  font::TextLayout layout = font::LayoutText(*fonts_, runs, OptionsFor(label, rect, scale));
  if (layout.lines.empty()) return {};
  const font::LineBox& line = layout.lines.front();
  const ui::TextRun& first = runs.front();
  std::string_view text = label.Text();
  std::string_view before = text.substr(0, std::min(offset, text.size()));
  float x = line.x + fonts_->Shape(before, font::StyleOf(first.bold, first.italic), first.size).width;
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
