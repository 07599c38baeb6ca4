#include "app/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_measure.h"

namespace vitrine::app {

void Column::OnUpdate() {
  ui::RectLayout* r = ui::LayoutOf(Object());
  if (!r) return;
  if (!based_) {
    baseMin_ = r->offsetMin.x;
    baseMax_ = r->offsetMax.x;
    based_ = true;
  }
  const float width = r->ParentRect().width;
  const float inset = std::max(0.0f, (width - std::max(0.0f, maxWidth)) / 2);
  // An edge anchored at fraction a of the parent moves by inset * (1 - 2a) to stand at the same
  // fraction of the column.
  const float min = baseMin_ + inset * (1 - 2 * r->anchorMin.x);
  const float max = baseMax_ + inset * (1 - 2 * r->anchorMax.x);
  if (r->offsetMin.x != min) r->offsetMin.x = min;
  if (r->offsetMax.x != max) r->offsetMax.x = max;
}

void FollowBelow::OnLateUpdate() {
  SceneObject* other = above.Get();
  ui::RectLayout* r = ui::LayoutOf(Object());
  if (!other || !r) return;
  const Rect mine = r->WorldRect();
  const float delta = (ui::WorldRectOf(*other).y - gap) - (mine.y + mine.height);
  if (std::abs(delta) < 0.01f) return;
  r->offsetMin.y += delta;
  r->offsetMax.y += delta;
}

float ReadableSize(float designSize, float minPixels, float scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return designSize;
  return std::max(designSize, minPixels / scale);
}

namespace {

// The words of a text (split at spaces and line breaks).
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

void LabelFit::OnUpdate() {
  auto* label = Object().GetComponent<ui::TextGraphic>();
  ui::RectLayout* r = ui::LayoutOf(Object());
  if (!label || !r) return;
  const float scale = ui::ScaleOf(Object());
  const Vector2 size = r->Size();
  const std::string text = label->PlainText();
  if (text == seenText_ && size == seenSize_ && scale == seenScale_) return;
  seenText_ = text;
  seenSize_ = size;
  seenScale_ = scale;

  const float fontSize = ui::ClampTextSize(ReadableSize(designSize, minPixels, scale));
  label->fontSize = fontSize;
  const ui::TextMeasure& measure = ui::TextMeasureOf(*label);
  bool fits = true;
  for (const std::string& word : Words(text)) {
    ui::TextRun run;
    run.text = word;
    run.size = fontSize;
    if (measure.Size({run}, 0).x > size.x + 0.5f) {
      fits = false;
      break;
    }
  }
  // The whole text at the rect's width: no more lines than the rect holds.
  if (fits && measure.Size(label->Runs(), size.x).y > size.y + 0.5f) fits = false;
  fits_ = fits;
}

void LabelFit::OnLateUpdate() {
  bool shown = fits_;
  for (const Handle<LabelFit>& peer : row)
    if (const LabelFit* p = peer.Get()) shown = shown && p->fits_;
  auto* label = Object().GetComponent<ui::TextGraphic>();
  if (label && label->Enabled() != shown) label->SetEnabled(shown);
}

void FocusMark::OnLateUpdate() {
  SceneObject* m = mark.Get();
  if (!m) return;
  const ui::TextField* f = field.Get();
  const bool focused = f && f->IsFocused();
  if (m->ActiveSelf() != focused) m->SetActive(focused);
}

}  // namespace vitrine::app
