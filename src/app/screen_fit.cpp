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

void ListEnds::OnLateUpdate() {
  ui::RectLayout* own = ui::LayoutOf(Object());
  SceneObject* list = entries.Get();
  ui::RectLayout* content = list ? ui::LayoutOf(*list) : nullptr;
  if (!own || !content) return;
  if (!based_) {
    baseBottom_ = own->offsetMin.y.Exact();
    based_ = true;
  }
  ui::RefreshLayout(*list);  // the list's own height follows its entries
  // The frame's height as built, and the entries' (their padding included).
  const double built = double(own->Size().y) + (own->offsetMin.y.Exact() - baseBottom_);
  const double needed = ui::WorldBoxOf(*list).height;
  double bottom = baseBottom_;  // the offset of the bottom edge; a larger one lifts it
  if (built > 0 && needed > built) {
    if (needed - built <= double(std::max(0.0f, growBy))) {
      bottom = baseBottom_ - (needed - built);
    } else {
      // The entries as stacked: each child's edges as depths below the list's top, downward.
      double aboveTop = -1, aboveBottom = -1;  // the last entry that ends above the edge
      for (auto& child : list->Children()) {
        if (!child->ActiveSelf()) continue;
        const ui::RectLayout* r = ui::LayoutOf(*child);
        if (!r || !r->Enabled()) continue;
        const double top = -r->offsetMax.y.Exact(), low = -r->offsetMin.y.Exact(), height = low - top;
        if (height <= 0) continue;
        if (low <= built) {
          aboveTop = top;
          aboveBottom = low;
          continue;
        }
        if (top < built) {
          // The edge cuts this entry: too much of it shows, and it looks whole.
          if (built - top > double(mostShown) * height) bottom = baseBottom_ + (built - (top + height / 2));
        } else if (aboveBottom >= 0) {
          // The edge falls in the gap below an entry: the list would seem to end there.
          bottom = baseBottom_ + (built - (aboveTop + (aboveBottom - aboveTop) / 2));
        }
        break;
      }
    }
  }
  if (own->offsetMin.y.Exact() != bottom) own->offsetMin.y = bottom;
}

void JoinRow::OnUpdate() {
  ui::RectLayout* r = ui::LayoutOf(Object());
  const SceneObject* rowObject = row.Get();
  if (!r) return;
  if (!based_) {
    baseAnchorMin_ = r->anchorMin;
    baseAnchorMax_ = r->anchorMax;
    baseOffsetMin_ = {float(r->offsetMin.x), float(r->offsetMin.y)};
    baseOffsetMax_ = {float(r->offsetMax.x), float(r->offsetMax.y)};
    based_ = true;
  }
  // The width as built, in a parent of the size it has now.
  const Rect parent = r->ParentRect();
  const float width = (baseAnchorMax_.x - baseAnchorMin_.x) * parent.width + baseOffsetMax_.x - baseOffsetMin_.x;
  bool join = false;
  Rect place;
  if (rowObject && rowObject->ActiveInHierarchy() && ui::LayoutOf(*rowObject)) {
    const Rect rowRect = ui::WorldRectOf(*rowObject);
    const float middle = rowRect.x + rowRect.width / 2;
    float left = rowRect.x, right = rowRect.x + rowRect.width;
    for (const auto& child : rowObject->Children()) {
      if (!child->ActiveSelf() || !ui::LayoutOf(*child)) continue;
      const Rect c = ui::WorldRectOf(*child);
      if (c.x + c.width / 2 < middle)
        left = std::max(left, c.x + c.width);
      else
        right = std::min(right, c.x);
    }
    const float gap = std::max(0.0f, margin), from = left + gap, to = right - gap - width;
    if (std::isfinite(width) && width > 0 && from <= to) {
      join = true;
      // At the row's middle (under what the screen centres), moved only as far as the groups
      // make it.
      place = {std::clamp(middle - width / 2, from, to), rowRect.y, width, rowRect.height};
    }
  }
  joined_ = join;
  Vector2 anchorMin = baseAnchorMin_, anchorMax = baseAnchorMax_, offsetMin = baseOffsetMin_,
          offsetMax = baseOffsetMax_;
  if (join) {
    // Anchored at the parent's bottom-left corner, the offsets are the place itself.
    anchorMin = anchorMax = {0, 0};
    offsetMin = {place.x - parent.x, place.y - parent.y};
    offsetMax = {offsetMin.x + place.width, offsetMin.y + place.height};
  }
  // A write of the value held changes nothing (no new layout).
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->offsetMin = offsetMin;
  r->offsetMax = offsetMax;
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
