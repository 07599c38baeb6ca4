#include "platform/font/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/text/utf8.h"
#include "platform/log/log.h"
#include "platform/text/bidi.h"

namespace vitrine::font {

namespace {

// One cluster: the glyphs of one or more characters that cannot be split, from one run.
struct Cluster {
  std::uint32_t run = 0;
  std::uint32_t firstGlyph = 0;  // into Paragraph::glyphs
  std::uint32_t glyphCount = 0;
  float advance = 0;
  bool space = false;  // a place to wrap after; hangs past the line's end when it wraps
  std::uint8_t level = 0;  // its bidirectional level (odd: right to left)
};

struct Paragraph {
  std::vector<ShapedGlyph> glyphs;
  std::vector<Cluster> clusters;
};

float AlignFactor(text::HorizontalAlign a) {
  return a == text::HorizontalAlign::Center ? 0.5f : a == text::HorizontalAlign::Right ? 1.0f : 0.0f;
}
float AlignFactor(text::VerticalAlign a) {
  return a == text::VerticalAlign::Middle ? 0.5f : a == text::VerticalAlign::Bottom ? 1.0f : 0.0f;
}

FaceStyle StyleOfRun(const text::TextRun& r) { return StyleOf(r.bold, r.italic); }

class Layouter {
 public:
  Layouter(FontSet& fonts, const std::vector<text::TextRun>& runs, const LayoutOptions& options, bool place)
      : fonts_(fonts), runs_(runs), options_(options), place_(place) {
    wrap_ = options.maxWidth > 0 && std::isfinite(options.maxWidth);
  }

  TextLayout Run() {
    if (place_) {
      // About a glyph a byte at most (fewer for letters of more than one byte): one allocation.
      std::size_t bytes = 0;
      for (const text::TextRun& r : runs_) bytes += r.text.size();
      out_.glyphs.reserve(bytes);
    }
    std::size_t begin = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (!runs_[i].lineBreak) continue;
      Paragraph_(begin, i, i);
      begin = i + 1;
    }
    // Text after the last line break; a break at the very end starts no new line.
    if (begin < runs_.size()) Paragraph_(begin, runs_.size(), begin);
    Finish();
    return std::move(out_);
  }

 private:
  struct Extent {
    float above = 0, below = 0;
    void Add(const LineMetrics& m) {
      float halfGap = (m.lineHeight - m.ascender - m.descender) / 2;
      above = std::max(above, m.ascender + halfGap);
      below = std::max(below, m.descender + halfGap);
    }
  };

  LineMetrics MetricsOf(std::uint32_t run) {
    const text::TextRun& r = runs_[run];
    return fonts_.Metrics(StyleOfRun(r), r.size);
  }

  // Runs [begin, end) form one paragraph; `styleRun` gives an empty paragraph its height.
  void Paragraph_(std::size_t begin, std::size_t end, std::size_t styleRun) {
    para_.glyphs.clear();
    para_.clusters.clear();
    bidi_ = false;
    // The paragraph's levels, per code point of its runs' texts in order. Below U+0580 (lead
    // bytes under 0xD6) no character is right to left: such text is never decoded for them.
    codePoints_.clear();
    offsets_.clear();
    runFirst_.clear();
    bool mayBeRightToLeft = false;
    for (std::size_t r = begin; r < end && !mayBeRightToLeft; ++r)
      mayBeRightToLeft = std::any_of(runs_[r].text.begin(), runs_[r].text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0xD6; });
    std::vector<std::uint8_t> levels;
    if (mayBeRightToLeft) {
      for (std::size_t r = begin; r < end; ++r) {
        runFirst_.push_back(codePoints_.size());
        text::DecodeUtf8(runs_[r].text, codePoints_, offsets_);
      }
      levels = text::BidiLevels(codePoints_);
    }
    for (std::size_t r = begin; r < end; ++r) {
      const text::TextRun& run = runs_[r];
      if (run.text.empty()) continue;
      if (levels.empty()) {
        AddShaped(r, fonts_.Shape(run.text, StyleOfRun(run), run.size), 0);
        continue;
      }
      bidi_ = true;
      // Stretches of one level, each shaped in its direction.
      std::size_t first = runFirst_[r - begin];
      std::size_t last = r + 1 < end ? runFirst_[r + 1 - begin] : codePoints_.size();
      for (std::size_t i = first; i < last;) {
        std::size_t j = i + 1;
        while (j < last && levels[j] == levels[i]) ++j;
        std::size_t from = offsets_[i], to = j < last ? offsets_[j] : run.text.size();
        bool rtl = levels[i] % 2 != 0;
        AddShaped(r, fonts_.Shape(run.text, from, to, StyleOfRun(run), run.size, rtl), levels[i]);
        i = j;
      }
    }
    if (para_.clusters.empty()) {
      Extent e;
      e.Add(MetricsOf(std::uint32_t(std::min(styleRun, runs_.size() - 1))));
      AddLine(out_.glyphs.size(), 0, e);
      return;
    }
    BreakLines();
  }

  // Appends one shaped stretch of run `r` as clusters in logical order (a right-to-left
  // stretch comes back from shaping in visual order: its clusters are turned round, each
  // keeping its glyphs in their order).
  void AddShaped(std::size_t r, const ShapedText& shaped, std::uint8_t level) {
    const text::TextRun& run = runs_[r];
    std::uint32_t base = std::uint32_t(para_.glyphs.size());
    std::size_t firstCluster = para_.clusters.size();
    for (std::size_t g = 0; g < shaped.glyphs.size(); ++g) {
      const ShapedGlyph& sg = shaped.glyphs[g];
      if (g == 0 || sg.cluster != shaped.glyphs[g - 1].cluster) {
        Cluster c;
        c.run = std::uint32_t(r);
        c.firstGlyph = base + std::uint32_t(g);
        char ch = sg.cluster < run.text.size() ? run.text[sg.cluster] : 0;
        c.space = ch == ' ' || ch == '\t';
        c.level = level;
        para_.clusters.push_back(c);
      }
      Cluster& c = para_.clusters.back();
      ++c.glyphCount;
      c.advance += sg.advance;
    }
    para_.glyphs.insert(para_.glyphs.end(), shaped.glyphs.begin(), shaped.glyphs.end());
    if (level % 2 != 0) std::reverse(para_.clusters.begin() + std::ptrdiff_t(firstCluster), para_.clusters.end());
  }

  // Greedy: each cluster is looked at once (twice at most when a wrap leaves the word it was
  // in still too wide), so the cost stays linear in the text.
  void BreakLines() {
    const std::vector<Cluster>& cs = para_.clusters;
    std::size_t lineStart = 0;
    float width = 0;               // of clusters [lineStart, i)
    std::size_t breakAt = 0;       // where the next line would start; 0: nowhere yet
    float widthAtBreak = 0;        // of clusters [lineStart, breakAt)
    bool ink = false;              // the line holds more than spaces
    for (std::size_t i = 0; i < cs.size(); ++i) {
      const Cluster& c = cs[i];
      if (!c.space && ink && i > lineStart && cs[i - 1].space) breakAt = i, widthAtBreak = width;
      if (wrap_ && !c.space && width + c.advance > options_.maxWidth && i > lineStart) {
        if (!ink) {
          // Only spaces before the first word, and they push it out of the line: they vanish.
          lineStart = i, width = 0;
        } else {
          if (breakAt > lineStart) {
            EmitLine(lineStart, breakAt);
            width -= widthAtBreak;
            lineStart = breakAt;
          }
          if (width + c.advance > options_.maxWidth && i > lineStart) {
            // A word wider than the line: it is cut where it overflows.
            EmitLine(lineStart, i);
            width = 0;
            lineStart = i;
          }
          ink = i > lineStart;
        }
        breakAt = 0;
      }
      width += c.advance;
      ink = ink || !c.space;
    }
    EmitLine(lineStart, cs.size());
  }

  // A line of clusters [begin, end) of the paragraph. Spaces at its end hang past it: they
  // count neither in its width nor under an underline, and where the line wrapped (the
  // paragraph goes on below) they are left out altogether.
  void EmitLine(std::size_t begin, std::size_t end) {
    const std::vector<Cluster>& cs = para_.clusters;
    std::size_t inked = end;
    while (inked > begin && cs[inked - 1].space) --inked;
    if (end < cs.size()) end = inked;
    Extent e;
    float width = 0;
    std::uint32_t lastRun = ~0u;
    for (std::size_t i = begin; i < end; ++i) {
      if (i < inked) width += cs[i].advance;
      if (cs[i].run != lastRun) e.Add(MetricsOf(cs[i].run)), lastRun = cs[i].run;
    }
    if (begin == end) e.Add(MetricsOf(cs[std::min(begin, cs.size() - 1)].run));
    std::size_t firstGlyph = out_.glyphs.size();
    if (place_) {
      // The line's clusters from left to right.
      order_.clear();
      if (bidi_) {
        lineLevels_.clear();
        for (std::size_t i = begin; i < end; ++i) lineLevels_.push_back(cs[i].level);
        for (std::uint32_t k : text::VisualOrder(lineLevels_)) order_.push_back(begin + k);
      }
      const std::size_t n = end - begin;
      auto at = [&](std::size_t k) { return bidi_ ? order_[k] : begin + k; };  // k-th from the left
      float pen = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const Cluster& c = cs[at(k)];
        const text::TextRun& run = runs_[c.run];
        for (std::uint32_t g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g) {
          const ShapedGlyph& sg = para_.glyphs[g];
          PlacedGlyph p;
          p.glyph = sg.glyph;
          p.style = StyleOfRun(run);
          p.face = sg.face;
          p.rightToLeft = c.level % 2 != 0;
          p.size = ClampSize(run.size);
          p.origin = {pen + sg.offset.x, sg.offset.y};  // moved to the line's place in Finish
          p.color = run.color;
          p.run = c.run;
          p.byte = sg.cluster;
          p.penX = pen;
          p.advance = sg.advance;
          out_.glyphs.push_back(p);
          pen += sg.advance;
        }
      }
      // Underlines: one span per stretch of clusters from the same underlined run, from left
      // to right; hanging spaces have none.
      float x = 0;
      for (std::size_t k = 0; k < n;) {
        std::size_t i = at(k);
        std::size_t j = k;
        float w = 0;
        bool drawn = i < inked;
        while (j < n && cs[at(j)].run == cs[i].run && (at(j) < inked) == drawn) w += cs[at(j++)].advance;
        const text::TextRun& run = runs_[cs[i].run];
        if (run.underline && drawn) {
          LineMetrics m = MetricsOf(cs[i].run);
          underlines_.push_back({out_.lines.size(), {x, m.underlinePosition, w, m.underlineThickness, run.color}});
        }
        x += w;
        k = j;
      }
    }
    AddLine(firstGlyph, out_.glyphs.size() - firstGlyph, e, width);
  }

  void AddLine(std::size_t firstGlyph, std::size_t count, const Extent& e, float width = 0) {
    LineBox line;
    line.top = height_;
    line.baseline = height_ + e.above;
    line.height = e.above + e.below;
    line.width = width;
    line.firstGlyph = std::uint32_t(firstGlyph);
    line.glyphCount = std::uint32_t(count);
    height_ += line.height;
    widest_ = std::max(widest_, width);
    out_.lines.push_back(line);
  }

  // Aligns the lines in the box and moves every glyph and underline to its line.
  void Finish() {
    out_.size = {widest_, height_};
    float boxWidth = options_.boxWidth > 0 && std::isfinite(options_.boxWidth) ? options_.boxWidth : widest_;
    float boxHeight = options_.boxHeight > 0 && std::isfinite(options_.boxHeight) ? options_.boxHeight : height_;
    float dy = (boxHeight - height_) * AlignFactor(options_.verticalAlign);
    float fx = AlignFactor(options_.horizontalAlign);
    for (LineBox& line : out_.lines) {
      line.x = (boxWidth - line.width) * fx;
      line.top += dy;
      line.baseline += dy;
      for (std::uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
        out_.glyphs[g].origin.x += line.x;
        out_.glyphs[g].penX += line.x;
        out_.glyphs[g].origin.y += line.baseline;
      }
    }
    for (auto& [lineIndex, span] : underlines_) {
      const LineBox& line = out_.lines[lineIndex];
      span.x += line.x;
      span.y += line.baseline;
      out_.underlines.push_back(span);
    }
  }

  FontSet& fonts_;
  const std::vector<text::TextRun>& runs_;
  const LayoutOptions& options_;
  bool place_;
  bool wrap_ = false;
  Paragraph para_;
  bool bidi_ = false;  // the paragraph has levels other than 0
  std::vector<char32_t> codePoints_;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::size_t> runFirst_;  // index of each run's first code point
  std::vector<std::uint8_t> lineLevels_;
  std::vector<std::size_t> order_;
  std::vector<std::pair<std::size_t, UnderlineSpan>> underlines_;  // with the line they are on
  float height_ = 0, widest_ = 0;
  TextLayout out_;
};

}  // namespace

TextLayout LayoutText(FontSet& fonts, const std::vector<text::TextRun>& runs, const LayoutOptions& options) {
  return Layouter(fonts, runs, options, true).Run();
}

Vector2 MeasureText(FontSet& fonts, const std::vector<text::TextRun>& runs, float maxWidth) {
  LayoutOptions o;
  o.maxWidth = maxWidth;
  return Layouter(fonts, runs, o, false).Run().size;
}

std::vector<float> CaretStops(const TextLayout& layout, const std::vector<text::TextRun>& runs) {
  std::size_t length = 0;
  for (const text::TextRun& r : runs) length += r.lineBreak ? 1 : r.text.size();
  if (layout.lines.empty()) return std::vector<float>(length + 1, 0.0f);
  const LineBox& line = layout.lines.front();
  // The first line's clusters by (run, byte), each with its left and right edge.
  struct Edge {
    std::uint64_t key;
    float left, right;
    bool rightToLeft;
  };
  std::vector<Edge> edges;
  edges.reserve(line.glyphCount);
  for (std::uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
    const PlacedGlyph& p = layout.glyphs[g];
    edges.push_back({(std::uint64_t(p.run) << 32) | p.byte, p.penX, p.penX + p.advance, p.rightToLeft});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.key < b.key; });
  std::size_t merged = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (merged > 0 && edges[merged - 1].key == edges[i].key) {
      edges[merged - 1].left = std::min(edges[merged - 1].left, edges[i].left);
      edges[merged - 1].right = std::max(edges[merged - 1].right, edges[i].right);
    } else {
      edges[merged++] = edges[i];
    }
  }
  edges.resize(merged);
  // Each offset as (run, byte), in order; the cluster it is at or in is the last that starts
  // at or before it: at its start the caret takes the cluster's leading edge, inside it or past
  // the end its trailing edge.
  std::vector<float> stops;
  stops.reserve(length + 1);
  std::size_t next = 0;  // edges[0, next) start at or before the current offset
  auto stop = [&](std::uint64_t target) {
    while (next < edges.size() && edges[next].key <= target) ++next;
    if (next == 0) return line.x;
    const Edge& e = edges[next - 1];
    bool atStart = e.key == target;
    return atStart == e.rightToLeft ? e.right : e.left;
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::size_t bytes = runs[r].lineBreak ? 1 : runs[r].text.size();
    for (std::size_t b = 0; b < bytes; ++b) stops.push_back(stop((std::uint64_t(r) << 32) | (runs[r].lineBreak ? 0 : b)));
  }
  stops.push_back(stop(~std::uint64_t(0)));
  return stops;
}

float CaretX(const TextLayout& layout, const std::vector<text::TextRun>& runs, std::size_t offset) {
  std::vector<float> stops = CaretStops(layout, runs);
  return stops[std::min(offset, stops.size() - 1)];
}

}  // namespace vitrine::font
