#include "platform/ui/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/base/number.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text_measure.h"

namespace vitrine::ui {

namespace {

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
  return ParseFiniteDouble(s);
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

// Versions of runs, shared by all labels so that no two runs ever carry the same one.
std::uint64_t NextRunsVersion() {
  static std::uint64_t last = 0;
  return ++last;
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

void TextGraphic::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  textChanged_ = true;
}

namespace {
// The same number, NaN included (a NaN size is still the same size).
bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool Same(const Color& a, const Color& b) { return Same(a.r, b.r) && Same(a.g, b.g) && Same(a.b, b.b) && Same(a.a, b.a); }
}  // namespace

void TextGraphic::Refresh() const {
  if (!textChanged_ && runsVersion_ != 0 && Same(runsColor_, color) && Same(runsSize_, fontSize)) return;
  std::vector<TextRun> runs = MakeRuns();
  textChanged_ = false;
  runsColor_ = color;
  runsSize_ = fontSize;
  if (runsVersion_ != 0 && runs == runs_) return;
  runs_ = std::move(runs);
  runsVersion_ = NextRunsVersion();
}

const std::vector<TextRun>& TextGraphic::Runs() const {
  Refresh();
  return runs_;
}

std::uint64_t TextGraphic::RunsVersion() const {
  Refresh();
  return runsVersion_;
}

Vector2 TextGraphic::PreferredSize() const {
  float width = wrap ? WorldRect().width : 0;
  std::uint64_t version = RunsVersion();
  TextMeasure& measure = TextMeasureOf(*this);
  if (version == measuredVersion_ && measure.Id() == measuredBy_ && Same(width, measuredWidth_)) return measured_;
  measured_ = measure.Size(runs_, width);
  measuredVersion_ = version;
  measuredBy_ = measure.Id();
  measuredWidth_ = width;
  return measured_;
}

std::vector<TextRun> Label::MakeRuns() const {
  Styler st;
  st.base = {color, fontSize};
  st.Text(Text());
  return std::move(st.runs);
}

std::string RichLabel::PlainText() const { return JoinRuns(ParseMarkup(Text(), {color, fontSize})); }

std::vector<TextRun> RichLabel::MakeRuns() const { return ParseMarkup(Text(), {color, fontSize}); }

}  // namespace vitrine::ui
