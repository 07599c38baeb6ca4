#include "platform/ui/text_measure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/scene/engine.h"
#include "platform/text/utf8.h"

namespace vitrine::ui {

namespace {

// A whole count of at least 1 no larger than `most`, from a double that is at least 1.
std::size_t CountUpTo(double count, std::size_t most) {
  return count >= double(most) ? most : std::max<std::size_t>(1, std::size_t(count));
}

// The estimate used without font metrics: every character half an em wide, lines 1.2 em high,
// lines broken between words (a word wider than the line is broken where it overflows).
// Spaces never break a line: at its end they hang (up to the line's width), and spaces that
// push the first word of a line out of it vanish. A line is as high as its words; a line of
// spaces alone as high as its spaces. So wrapping can only add lines, never lower one.
// Widths are counted in characters and summed in double, so every step is bounded by the
// text's length whatever the sizes and the width: a run's size is clamped to the text size
// range, and a width that is not a positive finite number means no wrapping.
Vector2 EstimateText(const std::vector<TextRun>& runs, float maxWidthIn) {
  const bool wrap = std::isfinite(maxWidthIn) && maxWidthIn > 0;
  const double maxWidth = wrap ? maxWidthIn : 0;
  double widest = 0, height = 0;
  double lineWidth = 0, lineHeight = 0, spaceHeight = 0;
  bool lineEmpty = true, ink = false;  // nothing on the line yet; a word on it
  auto endLine = [&](double lineHeightIfEmpty) {
    if (lineEmpty) lineHeight = std::max(lineHeight, lineHeightIfEmpty);
    if (!ink) lineHeight = std::max(lineHeight, spaceHeight);
    widest = std::max(widest, lineWidth);
    height += lineHeight;
    lineWidth = lineHeight = spaceHeight = 0;
    lineEmpty = true;
    ink = false;
  };
  double lastLineHeight = runs.empty() ? 0 : ClampTextSize(runs.front().size) * 1.2;
  for (const TextRun& run : runs) {
    const double size = ClampTextSize(run.size);
    const double em = size * 0.5;
    const double runLineHeight = size * 1.2;
    lastLineHeight = runLineHeight;
    if (run.lineBreak) {
      endLine(runLineHeight);
      continue;
    }
    auto mark = [&] {
      lineEmpty = false;
      ink = true;
      lineHeight = std::max(lineHeight, runLineHeight);
    };
    auto markSpaces = [&] {
      lineEmpty = false;
      spaceHeight = std::max(spaceHeight, runLineHeight);
    };
    std::string_view text = run.text;
    while (!text.empty()) {
      // One word with the spaces before it.
      std::size_t start = 0;
      while (start < text.size() && text[start] == ' ') ++start;
      std::size_t end = text.find(' ', start);
      if (end == std::string_view::npos) end = text.size();
      double spaces = double(start) * em;
      std::size_t chars = text::CountCodePoints(text.substr(start, end - start));
      text = text.substr(end);
      if (wrap && chars > 0 && lineWidth + spaces + double(chars) * em > maxWidth) {
        if (ink) {
          endLine(runLineHeight);
        } else {
          lineWidth = spaceHeight = 0;  // only spaces so far: they vanish, the word starts the line
        }
        spaces = 0;  // spaces at a wrap vanish
      }
      if (wrap && chars == 0) spaces = std::min(spaces, std::max(0.0, maxWidth - lineWidth));  // they hang
      lineWidth += spaces;
      if (start > 0) markSpaces();
      if (wrap && double(chars) * em > maxWidth && lineWidth + double(chars) * em > maxWidth) {
        // A word longer than the line: fill what is left of this line (at least one
        // character), then whole lines, and the rest goes on the last one.
        double room = std::floor((maxWidth - lineWidth) / em);
        std::size_t first = room < 1 ? 1 : CountUpTo(room, chars);
        lineWidth += double(first) * em;
        mark();
        endLine(runLineHeight);
        chars -= first;
        double perLineRoom = std::floor(maxWidth / em);
        if (perLineRoom < 1) {
          // Not even one character fits: one character a line, and the line after is empty.
          if (chars > 0) {
            widest = std::max(widest, em);
            height += double(chars) * runLineHeight;
          }
          chars = 0;
        } else if (double(chars) * em > maxWidth) {
          std::size_t perLine = CountUpTo(perLineRoom, chars);
          std::size_t fullLines = (chars - 1) / perLine;
          widest = std::max(widest, double(perLine) * em);
          height += double(fullLines) * runLineHeight;
          chars -= fullLines * perLine;
        }
      }
      if (chars > 0) {
        lineWidth += double(chars) * em;
        mark();
      }
    }
  }
  if (!lineEmpty || height == 0) endLine(lastLineHeight);
  auto out = [](double v) { return float(std::min(v, double(std::numeric_limits<float>::max()))); };
  return {out(widest), out(height)};
}

// The estimate's stops: half an em a character, back to 0 after a line break; the bytes inside
// a character share its stop.
std::vector<float> EstimateCaretStops(const std::vector<TextRun>& runs) {
  std::vector<float> stops;
  double x = 0;
  auto value = [](double v) { return float(std::min(v, double(std::numeric_limits<float>::max()))); };
  for (const TextRun& r : runs) {
    if (r.lineBreak) {
      stops.push_back(value(x));
      x = 0;
      continue;
    }
    const double em = ClampTextSize(r.size) * 0.5;
    for (std::size_t i = 0; i < r.text.size();) {
      const std::size_t start = i;
      text::NextCodePoint(r.text, i);
      stops.insert(stops.end(), i - start, value(x));
      x += em;
    }
  }
  stops.push_back(value(x));
  return stops;
}

std::uint64_t NextMeasureId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

TextMeasure::TextMeasure() : id_(NextMeasureId()) {}

TextMeasure::TextMeasure(TextSizeFn size, CaretStopsFn caretStops, RevisionFn revision)
    : size_(std::move(size)),
      caretStops_(std::move(caretStops)),
      revision_(std::move(revision)),
      id_(NextMeasureId()),
      seenRevision_(revision_ ? revision_() : 0) {}

std::uint64_t TextMeasure::Id() const {
  if (revision_) {
    // Answers that may have changed are those of a new measure: what labels measured is stale.
    std::uint64_t now = revision_();
    if (now != seenRevision_) {
      seenRevision_ = now;
      id_ = NextMeasureId();
    }
  }
  return id_;
}

TextMeasure& TextMeasure::Estimate() {
  static TextMeasure estimate;
  return estimate;
}

Vector2 TextMeasure::Size(const std::vector<TextRun>& runs, float maxWidth) const {
  if (!size_) return EstimateText(runs, maxWidth);
  // A measure of its own may be handed any width and may answer anything; what goes on into
  // the layout is a finite size that is not negative.
  Vector2 size = size_(runs, maxWidth);
  auto sane = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  return {sane(size.x), sane(size.y)};
}

std::vector<float> TextMeasure::Stops(const std::vector<TextRun>& runs) const {
  std::size_t length = 0;
  for (const TextRun& r : runs) length += r.lineBreak ? 1 : r.text.size();
  std::vector<float> stops = caretStops_ ? caretStops_(runs) : std::vector<float>{};
  if (stops.size() != length + 1) stops = EstimateCaretStops(runs);
  for (float& v : stops)
    if (!(std::isfinite(v) && v > 0)) v = 0;
  return stops;
}

float TextMeasure::Caret(const std::vector<TextRun>& runs, std::size_t offset) const {
  std::vector<float> stops = Stops(runs);
  return stops[std::min(offset, stops.size() - 1)];
}

std::size_t TextMeasure::OffsetAt(const std::vector<TextRun>& runs, float x) const {
  std::vector<float> stops = Stops(runs);
  std::string text = JoinRuns(runs);
  std::size_t best = 0;
  float bestDistance = INFINITY;
  // Only the character boundaries, as the text reads from its start.
  for (std::size_t i = 0;; i = text::NextCharacterBoundary(text, i)) {
    float d = std::fabs(stops[i] - x);
    if (d < bestDistance) best = i, bestDistance = d;
    if (i >= text.size()) break;
  }
  return best;
}

TextMeasure& TextMeasureOf(const Component& component) {
  TextMeasure* installed = component.Service<TextMeasure>();
  return installed ? *installed : TextMeasure::Estimate();
}

}  // namespace vitrine::ui
