#include "platform/font/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace vitrine::font {

namespace {

// One cluster: the glyphs of one or more characters that cannot be split, from one run.
struct Cluster {
  std::uint32_t run = 0;
  std::uint32_t firstGlyph = 0;  // into Paragraph::glyphs
  std::uint32_t glyphCount = 0;
  float advance = 0;
  bool space = false;  // a place to wrap after; hangs past the line's end when it wraps
};

struct Paragraph {
  std::vector<ShapedGlyph> glyphs;
  std::vector<Cluster> clusters;
};

float AlignFactor(ui::HorizontalAlign a) {
  return a == ui::HorizontalAlign::Center ? 0.5f : a == ui::HorizontalAlign::Right ? 1.0f : 0.0f;
}
float AlignFactor(ui::VerticalAlign a) {
  return a == ui::VerticalAlign::Middle ? 0.5f : a == ui::VerticalAlign::Bottom ? 1.0f : 0.0f;
}

FaceStyle StyleOfRun(const ui::TextRun& r) { return StyleOf(r.bold, r.italic); }

class Layouter {
 public:
  Layouter(FontSet& fonts, const std::vector<ui::TextRun>& runs, const LayoutOptions& options, bool place)
      : fonts_(fonts), runs_(runs), options_(options), place_(place) {
    wrap_ = options.maxWidth > 0 && std::isfinite(options.maxWidth);
  }

  TextLayout Run() {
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
    const ui::TextRun& r = runs_[run];
    return fonts_.Metrics(StyleOfRun(r), r.size);
  }

  // Runs [begin, end) form one paragraph; `styleRun` gives an empty paragraph its height.
  void Paragraph_(std::size_t begin, std::size_t end, std::size_t styleRun) {
    para_.glyphs.clear();
    para_.clusters.clear();
    for (std::size_t r = begin; r < end; ++r) {
      const ui::TextRun& run = runs_[r];
      if (run.text.empty()) continue;
      ShapedText shaped = fonts_.Shape(run.text, StyleOfRun(run), run.size);
      std::uint32_t base = std::uint32_t(para_.glyphs.size());
      for (std::size_t g = 0; g < shaped.glyphs.size(); ++g) {
        const ShapedGlyph& sg = shaped.glyphs[g];
        if (g == 0 || sg.cluster != shaped.glyphs[g - 1].cluster) {
          Cluster c;
          c.run = std::uint32_t(r);
          c.firstGlyph = base + std::uint32_t(g);
          char ch = sg.cluster < run.text.size() ? run.text[sg.cluster] : 0;
          c.space = ch == ' ' || ch == '\t';
          para_.clusters.push_back(c);
        }
        Cluster& c = para_.clusters.back();
        ++c.glyphCount;
        c.advance += sg.advance;
      }
      para_.glyphs.insert(para_.glyphs.end(), shaped.glyphs.begin(), shaped.glyphs.end());
    }
    if (para_.clusters.empty()) {
      Extent e;
      e.Add(MetricsOf(std::uint32_t(std::min(styleRun, runs_.size() - 1))));
      AddLine(out_.glyphs.size(), 0, e);
      return;
    }
    BreakLines();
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
      float pen = 0;
      for (std::size_t i = begin; i < end; ++i) {
        const Cluster& c = cs[i];
        const ui::TextRun& run = runs_[c.run];
        for (std::uint32_t g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g) {
          const ShapedGlyph& sg = para_.glyphs[g];
          PlacedGlyph p;
          p.glyph = sg.glyph;
          p.style = StyleOfRun(run);
          p.size = ClampSize(run.size);
          p.origin = {pen + sg.offset.x, sg.offset.y};  // moved to the line's place in Finish
          p.color = run.color;
          p.run = c.run;
          p.byte = sg.cluster;
          out_.glyphs.push_back(p);
          pen += sg.advance;
        }
      }
      // Underlines: one span per stretch of clusters from the same underlined run.
      float x = 0;
      for (std::size_t i = begin; i < inked;) {
        std::size_t j = i;
        float w = 0;
        while (j < inked && cs[j].run == cs[i].run) w += cs[j++].advance;
        const ui::TextRun& run = runs_[cs[i].run];
        if (run.underline) {
          LineMetrics m = MetricsOf(cs[i].run);
          underlines_.push_back({out_.lines.size(), {x, m.underlinePosition, w, m.underlineThickness, run.color}});
        }
        x += w;
        i = j;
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
  const std::vector<ui::TextRun>& runs_;
  const LayoutOptions& options_;
  bool place_;
  bool wrap_ = false;
  Paragraph para_;
  std::vector<std::pair<std::size_t, UnderlineSpan>> underlines_;  // with the line they are on
  float height_ = 0, widest_ = 0;
  TextLayout out_;
};

// The fonts behind the installed measure; main thread only, like the measure itself.
std::shared_ptr<FontSet>& Installed() {
  static std::shared_ptr<FontSet> fonts;
  return fonts;
}

}  // namespace

TextLayout LayoutText(FontSet& fonts, const std::vector<ui::TextRun>& runs, const LayoutOptions& options) {
  return Layouter(fonts, runs, options, true).Run();
}

TextLayout LayoutLabel(FontSet& fonts, const ui::TextGraphic& label) {
  Rect rect = label.WorldRect();
  LayoutOptions o;
  o.maxWidth = label.wrap ? rect.width : 0;
  o.boxWidth = rect.width;
  o.boxHeight = rect.height;
  o.horizontalAlign = label.horizontalAlign;
  o.verticalAlign = label.verticalAlign;
  return LayoutText(fonts, label.Runs(), o);
}

std::shared_ptr<FontSet> InstalledFonts() { return Installed(); }

std::shared_ptr<FontSet> InstallTextMeasure(const DiscoverOptions& options) {
  std::string error;
  std::shared_ptr<FontSet> fonts = FontSet::Discover(options, &error);
  if (!fonts) {
    log::Warning("font: " + error + "; text is measured by an estimate and cannot be drawn");
    InstallTextMeasure(nullptr);
    return nullptr;
  }
  InstallTextMeasure(fonts);
  return fonts;
}

void InstallTextMeasure(std::shared_ptr<FontSet> fonts) {
  Installed() = fonts;
  if (!fonts) {
    ui::SetTextMeasure({});
    return;
  }
  ui::SetTextMeasure([fonts = std::move(fonts)](const std::vector<ui::TextRun>& runs, float maxWidth) {
    LayoutOptions o;
    o.maxWidth = maxWidth;
    return Layouter(*fonts, runs, o, false).Run().size;
  });
}

}  // namespace vitrine::font
