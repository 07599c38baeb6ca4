#pragma once
// How the UI measures text: a service the engine holds, which labels and text fields ask.
//
//   auto measure = ui::MakeFontMeasure(fonts);             // the app: the fonts it draws with
//   engine.SetService<ui::TextMeasure>(measure.get());     // it must outlive the engine's scene
//
//   ui::TextMeasure& m = ui::TextMeasureOf(label);         // the engine's, or the estimate
//   m.Size(runs, 300);                                     // the widest line and the height
//   m.Caret(runs, 4);                                      // the caret's x before byte 4
//
//   ui::TextMeasure fixed([](const std::vector<ui::TextRun>&, float) { return Vector2{10, 10}; });
//   engine.SetService<ui::TextMeasure>(&fixed);            // a test's own, for its engine only
//
// A component outside an engine (a template), or in an engine without the service, measures by
// the estimate: 0.5 em per character, lines 1.2 em high, wrapping between words; the caret
// after the characters before it. Headless runs without fonts use it too. Each measure has an
// identity (Id) that labels keep with what they measured, so a label measured by one measure
// measures again when it is asked under another, or when its measure's fonts changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/text.h"

namespace vitrine {
class Component;
}

namespace vitrine::ui {

// Measures laid-out runs: the width of the widest line and the total height, in canvas units.
// A maxWidth that is not a positive finite number (0, below, NaN, infinite) means no wrapping.
using TextSizeFn = std::function<Vector2(const std::vector<TextRun>& runs, float maxWidth)>;
// Where a caret stands before each byte offset 0..N of the runs' joined text (JoinRuns, N its
// length) on the first line, in canvas units from the text's left end, laid out unwrapped and
// left-aligned: N + 1 values. A caret before a character stands at its leading edge (the left
// edge of left-to-right text, the right edge of right-to-left text); one at the end at the
// trailing edge of the last character.
using CaretStopsFn = std::function<std::vector<float>(const std::vector<TextRun>& runs)>;
// A count that advances whenever the measure's answers may have changed (the fonts behind it
// gained a face).
using RevisionFn = std::function<std::uint64_t()>;

class TextMeasure {
 public:
  // The estimate.
  TextMeasure();
  // A measure of its own; without caret stops (or where they give the wrong count) the
  // estimate's stops are used. With a revision, the measure takes a new Id each time it
  // advances, so that what was measured before is measured again.
  explicit TextMeasure(TextSizeFn size, CaretStopsFn caretStops = {}, RevisionFn revision = {});
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // What the measure answers, made safe for a layout: always finite and not negative. The
  // estimate takes time in proportion to the text.
  Vector2 Size(const std::vector<TextRun>& runs, float maxWidth) const;
  // The caret's x before the byte `offset` (past the end: at the end).
  float Caret(const std::vector<TextRun>& runs, std::size_t offset) const;
  // The character boundary of the joined text whose caret stands nearest to x (the first of
  // equally near ones), for placing the caret where the user pressed.
  std::size_t OffsetAt(const std::vector<TextRun>& runs, float x) const;

  // Unique among all measures made in this process; never 0. A new one once the revision
  // advanced.
  std::uint64_t Id() const;

  // The one estimate every component without a measure service shares (it holds no state).
  static TextMeasure& Estimate();

 private:
  std::vector<float> Stops(const std::vector<TextRun>& runs) const;

  TextSizeFn size_;
  CaretStopsFn caretStops_;
  RevisionFn revision_;
  mutable std::uint64_t id_;
  mutable std::uint64_t seenRevision_;
};

// The measure of the engine `component` runs in (its TextMeasure service), or the estimate.
TextMeasure& TextMeasureOf(const Component& component);

}  // namespace vitrine::ui
