#include "platform/ui/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/ui/detail/utf8.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

namespace {

using detail::CodePoints;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  return Trim(s);
}

std::optional<Color> ParseColor(std::string_view value) {
  value = Unquote(value);
  if (!value.empty() && value.front() == '#') return ParseHexColor(value);
  struct Named {
    const char* name;
    Color color;
  };
  static const Named kNames[] = {
      {"black", {0, 0, 0, 1}},       {"white", {1, 1, 1, 1}},         {"red", {1, 0, 0, 1}},
      {"green", {0, 1, 0, 1}},       {"blue", {0, 0, 1, 1}},          {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},        {"magenta", {1, 0, 1, 1}},       {"orange", {1, 0.5f, 0, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
  };
  std::string name = Lower(value);
  for (const Named& n : kNames)
    if (name == n.name) return n.color;
  return std::nullopt;
}

std::optional<double> ParseNumber(std::string_view s) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The new size for a <size=...> value inside text of size `current`. Worked out in double, so
// that no finite value overflows on the way; a result that is not above zero is a bad value
// (the tag is then shown as text), any other is clamped to the text size range.
std::optional<float> ParseSize(std::string_view value, float current) {
  value = Unquote(value);
  if (value.empty()) return std::nullopt;
  std::optional<double> v;
  double result = 0;
  if (value.back() == '%') {
    v = ParseNumber(Trim(value.substr(0, value.size() - 1)));
    if (!v) return std::nullopt;
    result = double(current) * *v / 100.0;
  } else if (value.front() == '+' || value.front() == '-') {
    v = ParseNumber(value.substr(value.front() == '+' ? 1 : 0));
    if (!v) return std::nullopt;
    result = double(current) + *v;
  } else {
    v = ParseNumber(value);
    if (!v) return std::nullopt;
    result = *v;
  }
  if (!(result > 0)) return std::nullopt;
  return ClampTextSize(float(std::min(result, double(kMaxTextSize))));
}

// Runs of one style are merged; this compares everything but the text.
bool SameStyle(const TextRun& a, const TextRun& b) {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.color == b.color &&
         a.size == b.size && a.lineBreak == b.lineBreak;
}

struct Styler {
  TextStyle base;
  int bold = 0, italic = 0, underline = 0;
  std::vector<Color> colors;
  std::vector<float> sizes;
  std::vector<TextRun> runs;

  TextRun Current() const {
    TextRun r;
    r.bold = bold > 0;
    r.italic = italic > 0;
    r.underline = underline > 0;
    r.color = colors.empty() ? base.color : colors.back();
    r.size = CurrentSize();
    return r;
  }
  float CurrentSize() const { return sizes.empty() ? ClampTextSize(base.size) : sizes.back(); }

  void Text(std::string_view text) {
    // A newline in the text is a line break as well.
    while (!text.empty()) {
      auto nl = text.find('\n');
      std::string_view part = text.substr(0, nl);
      if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
      Append(part);
      if (nl == std::string_view::npos) break;
      Break();
      text = text.substr(nl + 1);
    }
  }
  void Append(std::string_view text) {
    if (text.empty()) return;
    TextRun r = Current();
    if (!runs.empty() && SameStyle(runs.back(), r)) {
      runs.back().text.append(text);  // never a line break: r is not one
      return;
    }
    r.text = std::string(text);
    runs.push_back(std::move(r));
  }
  void Break() {
    TextRun r = Current();
    r.lineBreak = true;
    runs.push_back(std::move(r));
  }

  // Applies a tag; false when it is not one we know (it is then shown as text).
  bool Tag(std::string_view inner) {
    inner = Trim(inner);
    bool closing = !inner.empty() && inner.front() == '/';
    if (closing) inner = Trim(inner.substr(1));
    std::string_view value;
    bool hasValue = false;
    auto eq = inner.find('=');
    std::string_view nameView = inner;
    if (eq != std::string_view::npos) {
      nameView = Trim(inner.substr(0, eq));
      value = inner.substr(eq + 1);
      hasValue = true;
    }
    bool selfClosing = false;
    if (!hasValue && !nameView.empty() && nameView.back() == '/') {
      nameView = Trim(nameView.substr(0, nameView.size() - 1));
      selfClosing = true;
    }
    std::string name = Lower(nameView);
    if (name == "br") {
      if (hasValue) return false;
      Break();
      return true;
    }
    if (selfClosing) return false;
    auto flag = [&](int& depth) {
      if (hasValue) return false;
      if (closing) {
        if (depth > 0) --depth;  // a close with nothing open is dropped
      } else {
        ++depth;
      }
      return true;
    };
    if (name == "b") return flag(bold);
    if (name == "i") return flag(italic);
    if (name == "u") return flag(underline);
    // A tag with a value opens a style onto its stack; its close, without a value, pops it.
    auto valued = [&](auto& stack, auto parsed) {
      if (closing) {
        if (hasValue) return false;
        if (!stack.empty()) stack.pop_back();
        return true;
      }
      if (!hasValue) return false;
      auto v = parsed();
      if (!v) return false;
      stack.push_back(*v);
      return true;
    };
    if (name == "color" || name == "colour") return valued(colors, [&] { return ParseColor(value); });
    if (name == "size") return valued(sizes, [&] { return ParseSize(value, CurrentSize()); });
    return false;
  }
};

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
      std::size_t chars = CodePoints(text.substr(start, end - start));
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

TextMeasureFn& Measure() {
  static TextMeasureFn fn;
  return fn;
}

}  // namespace

std::vector<TextRun> ParseMarkup(std::string_view markup, const TextStyle& base) {
  Styler st;
  st.base = base;
  std::size_t i = 0;
  std::size_t textStart = 0;
  while (i < markup.size()) {
    if (markup[i] != '<') {
      ++i;
      continue;
    }
    // Only look for the '>' up to the next '<', so that text full of '<' stays linear.
    std::size_t nextOpen = markup.find('<', i + 1);
    std::size_t limit = nextOpen == std::string_view::npos ? markup.size() : nextOpen;
    std::size_t close = markup.substr(0, limit).find('>', i + 1);
    if (close == std::string_view::npos) {
      ++i;  // a lone '<': literal
      continue;
    }
    std::string_view inner = markup.substr(i + 1, close - i - 1);
    // Text before the tag goes out in the style before it. Tag() changes nothing when it
    // refuses a tag, which then stays in the pending literal text.
    st.Text(markup.substr(textStart, i - textStart));
    textStart = i;
    if (st.Tag(inner))
      textStart = i = close + 1;
    else
      ++i;
  }
  st.Text(markup.substr(textStart));
  return std::move(st.runs);
}

std::string JoinRuns(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& r : runs) {
    if (r.lineBreak)
      out += '\n';
    else
      out += r.text;
  }
  return out;
}

void SetTextMeasure(TextMeasureFn measure) { Measure() = std::move(measure); }

float ClampTextSize(float size) {
  if (!(size >= kMinTextSize)) return kMinTextSize;  // zero, negative, NaN, too small
  return std::min(size, kMaxTextSize);
}

Vector2 MeasureText(const std::vector<TextRun>& runs, float maxWidth) {
  if (!Measure()) return EstimateText(runs, maxWidth);
  // An installed measure may be handed any width and may answer anything; what goes on into
  // the layout is a finite size that is not negative.
  Vector2 size = Measure()(runs, maxWidth);
  auto sane = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  return {sane(size.x), sane(size.y)};
}

Vector2 TextGraphic::PreferredSize() const {
  float width = wrap ? WorldRect().width : 0;
  return MeasureText(Runs(), width);
}

std::vector<TextRun> Label::Runs() const {
  Styler st;
  st.base = {color, fontSize};
  st.Text(Text());
  return std::move(st.runs);
}

std::string RichLabel::PlainText() const { return JoinRuns(ParseMarkup(Text(), {color, fontSize})); }

std::vector<TextRun> RichLabel::Runs() const { return ParseMarkup(Text(), {color, fontSize}); }

}  // namespace vitrine::ui
