// Markup and the text measure, then a rich label laid out and hit in a small canvas: any bytes
// parse, every size lands in the text size range, measuring ends with a finite size, and one
// frame of layout leaves every rect finite.
//
// Input: markup, then 8 bytes that are two little-endian floats taken as raw bits (so NaN,
// infinities and denormals come up): the base font size and the label's width (the max width
// of the measure). Shorter inputs are markup alone, at size 32 and width 600.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace {

using namespace vitrine;
using namespace vitrine::ui;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
         std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height);
}

float FloatAt(const std::uint8_t* p) {
  std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                       std::uint32_t(p[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void CheckMeasure(const std::vector<TextRun>& runs, float maxWidth) {
  Vector2 wrapped = TextMeasure::Estimate().Size(runs, maxWidth);
  Vector2 unwrapped = TextMeasure::Estimate().Size(runs, 0);
  for (Vector2 v : {wrapped, unwrapped}) Check(std::isfinite(v.x) && std::isfinite(v.y) && v.x >= 0 && v.y >= 0);
  Check(runs.empty() == (unwrapped.y == 0));
  // Wrapping only breaks lines: no line grows, and there are no fewer of them.
  Check(wrapped.x <= unwrapped.x);
  Check(wrapped.y >= unwrapped.y * (1 - 1e-6f));
}

// A label at the top of a list in a scroll view, in a canvas of 400 x 300, with a button
// below it; one frame with the mouse over the label, then a hit test on the button.
void LayOut(std::string_view markup, float fontSize, float width) {
  static Engine engine;
  engine.LoadScene([&](Scene& s) {
    s.CreateObject("Pointer").AddComponent<PointerDispatcher>();
    SceneObject& root = s.CreateObject("Canvas");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.referenceResolution = {400, 300};
    SceneObject& view = s.CreateObject("View", &root.GetTransform());
    view.AddComponent<Image>();
    SceneObject& viewport = s.CreateObject("Viewport", &view.GetTransform());
    Layout(viewport).clipsChildren = true;
    SceneObject& content = s.CreateObject("Content", &viewport.GetTransform());
    Layout(content).Place({0, 1}, {0, 1}, {0, 1}, {0, 0}, {width, 0});
    auto& list = content.AddComponent<VerticalList>();
    list.stretchWidth = true;
    SceneObject& text = s.CreateObject("Text", &content.GetTransform());
    Layout(text).SetHeight(10);
    auto& label = text.AddComponent<RichLabel>();
    label.fontSize = fontSize;
    label.fitHeight = true;
    label.SetText(std::string(markup));
    SceneObject& button = s.CreateObject("Button", &content.GetTransform());
    Layout(button).SetHeight(40);
    button.AddComponent<Image>();
    button.AddComponent<Button>();
    auto& sv = view.AddComponent<ScrollView>();
    sv.viewport = viewport.GetComponent<RectLayout>()->GetHandle<RectLayout>();
    sv.content = content.GetComponent<RectLayout>()->GetHandle<RectLayout>();
  });
  Scene& scene = *engine.ActiveScene();
  InputFrame frame;
  frame.mousePosition = {200, 290};
  frame.scroll = -1;
  engine.GetInput().Apply(frame);
  engine.Step();
  for (const DrawItem& item : BuildDrawList(scene)) {
    Check(Finite(item.screenRect));
    if (item.clip) Check(Finite(*item.clip));
  }
  SceneObject* button = scene.Find("Canvas/View/Viewport/Content/Button");
  Check(button && Finite(ScreenRectOf(*button)));
  (void)PointerDispatcher::Find(scene)->ElementAt(ScreenRectOf(*button).Center());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  float base = 32, width = 600;
  if (size >= 8) {
    base = FloatAt(data + size - 8);
    width = FloatAt(data + size - 4);
    size -= 8;
  }
  std::string_view markup(reinterpret_cast<const char*>(data), size);

  auto runs = ParseMarkup(markup, {Color::White(), base});
  for (const TextRun& r : runs) {
    Check(r.lineBreak ? r.text.empty() : !r.text.empty());
    Check(r.text.find('\n') == std::string::npos);
    Check(r.size >= kMinTextSize && r.size <= kMaxTextSize);
  }
  Check(JoinRuns(runs).size() <= markup.size());
  CheckMeasure(runs, width);

  // The same text as a plain label (markup kept as text).
  Label plain;
  plain.fontSize = base;
  plain.SetText(std::string(markup));
  CheckMeasure(plain.Runs(), width);

  if (markup.size() <= 4096) LayOut(markup, base, width);
  return 0;
}
